"""Prints the test ids (module.Class.method) of the given test files, one a line.

Importing an e2e test module starts nothing (the namespaces are entered when the first
test class runs), so the ids include the tests made from case tables."""

import sys
import unittest
from pathlib import Path


def test_ids(suite: unittest.TestSuite) -> list[str]:
    ids = []
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            ids.extend(test_ids(item))
        else:
            ids.append(item.id())
    return ids


if __name__ == "__main__":
    loader = unittest.TestLoader()
    failed = False
    for name in sys.argv[1:]:
        path = Path(name).resolve()
        sys.path.insert(0, str(path.parent))
        suite = loader.loadTestsFromName(path.stem)
        for test_id in test_ids(suite):
            if test_id.startswith("unittest.loader."):  # the module did not import
                failed = True
                print(f"cannot load {name}", file=sys.stderr)
            else:
                print(test_id)
    sys.exit(1 if failed else 0)
