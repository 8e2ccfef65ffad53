// Differential check of url::parse against node's URL: reads the JSON written
// by node_oracle.js and reports every input on which the two disagree.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "url/url.h"

namespace {

// The default value stands for a failed parse: ok is false and the strings are empty, so returning
// an untouched Answer reports failure.
struct Answer {
  bool ok = false;
  std::string href, host, pathname, search, hash, origin;
};

Answer from_node(const nlohmann::json& j) {
  Answer a;
  a.ok = j.at("ok").get<bool>();
  // A failed case needs no other keys: at() throws on a missing key, and leaving here means the
  // string fields are read only for a success.
  if (!a.ok) return a;
  a.href = j.at("href").get<std::string>();
  a.host = j.at("host").get<std::string>();
  a.pathname = j.at("pathname").get<std::string>();
  a.search = j.at("search").get<std::string>();
  a.hash = j.at("hash").get<std::string>();
  a.origin = j.at("origin").get<std::string>();
  return a;
}

// The same fields as node's URL getters present them.
Answer from_ours(const std::string& input, const std::optional<std::string>& base_text) {
  Answer a;
  std::optional<url::Url> base;
  if (base_text) {
    base = url::parse(*base_text);
    // A base that does not parse fails the whole case, even when the input is an absolute URL,
    // just as node's constructor throws.
    if (!base) return a;
  }
  const std::optional<url::Url> u = url::parse(input, base ? &*base : nullptr);
  if (!u) return a;
  a.ok = true;
  a.href = u->href();
  a.host = std::string(u->host().value_or(""));
  if (u->port()) a.host.append(":").append(std::to_string(*u->port()));
  a.pathname = std::string(u->path());
  const auto q = u->query();
  // Node's search getter is empty both without a query and with a bare "?", so the two are merged
  // here.
  if (q && !q->empty()) a.search = std::string("?").append(*q);
  const auto f = u->fragment();
  if (f && !f->empty()) a.hash = std::string("#").append(*f);
  a.origin = u->origin();
  return a;
}

std::string show(const Answer& a) {
  if (!a.ok) return "failure";
  return nlohmann::json{{"href", a.href},     {"host", a.host}, {"pathname", a.pathname},
                        {"search", a.search}, {"hash", a.hash}, {"origin", a.origin}}
      .dump();
}

bool same(const Answer& x, const Answer& y) {
  if (x.ok != y.ok) return false;
  return !x.ok || (x.href == y.href && x.host == y.host && x.pathname == y.pathname &&
                   x.search == y.search && x.hash == y.hash && x.origin == y.origin);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: url_node_diff CASES.json\n";
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  const nlohmann::json cases = nlohmann::json::parse(file, nullptr, false);
  // With exceptions off, malformed JSON yields a discarded value, which is no array either, so
  // both mistakes end here.
  if (!cases.is_array()) {
    std::cerr << argv[1] << " is not a JSON array\n";
    return 2;
  }
  std::size_t compared = 0;
  std::size_t disagreements = 0;
  for (const auto& c : cases) {
    const std::string input = c.at("input").get<std::string>();
    std::optional<std::string> base;
    // A null base means none was given; an empty string is a base that gets parsed, and fails.
    if (!c.at("base").is_null()) base = c.at("base").get<std::string>();
    const Answer node = from_node(c);
    const Answer ours = from_ours(input, base);
    ++compared;
    if (same(node, ours)) continue;
    ++disagreements;
    std::cout << "DISAGREE input=" << nlohmann::json(input).dump()
              << " base=" << (base ? nlohmann::json(*base).dump() : "null")
              << "\n  node: " << show(node) << "\n  ours: " << show(ours) << "\n";
  }
  std::cout << "compared " << compared << " inputs against node's URL, " << disagreements
            << " disagreements\n";
  // An empty array exits with 1, since a run that compared nothing shows no agreement; 2 is kept
  // for usage and file errors.
  return disagreements == 0 && compared > 0 ? 0 : 1;
}
