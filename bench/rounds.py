"""Interleaved comparison rounds shared by the timing scripts.

Every comparison runs its sides in turn (ours, reference, ours, ...), so that a change of the
machine's load falls on both; then prints min, median and max of each side and the ratio of
the medians.
"""

from __future__ import annotations

import statistics
from dataclasses import dataclass, field
from typing import Callable

DEFAULT_ROUNDS = 5


@dataclass
class Side:
    name: str
    values: list[float] = field(default_factory=list)

    @property
    def median(self) -> float:
        return statistics.median(self.values)


def interleaved(
    sides: dict[str, Callable[[], float]], rounds: int = DEFAULT_ROUNDS, warm_up: bool = True
) -> dict[str, Side]:
    """Runs each side once per round, in the order given; returns their values by name."""
    if rounds < 1:
        raise ValueError("at least one round")
    if warm_up:
        for run in sides.values():
            run()
    results = {name: Side(name) for name in sides}
    for _ in range(rounds):
        for name, run in sides.items():
            results[name].values.append(run())
    return results


def summary_line(label: str, side: Side, unit: str, scale: float = 1.0, digits: int = 2) -> str:
    """'label  min … median … max unit (n rounds)' for one side."""
    low, mid, high = (v * scale for v in (min(side.values), side.median, max(side.values)))
    return (
        f"{label:<28} min {low:10.{digits}f}  median {mid:10.{digits}f}  max {high:10.{digits}f}"
        f" {unit}  ({len(side.values)} rounds)"
    )


def ratio_of_medians(ours: Side, reference: Side) -> float:
    """ours.median / reference.median (inf when the reference is zero)."""
    return ours.median / reference.median if reference.median else float("inf")
