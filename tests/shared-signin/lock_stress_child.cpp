// Test program: takes the device lock in DIR ITERATIONS times, each time adding one to the
// number in COUNTER_FILE while holding it. Exits 0, or 2 on a lock error other than a wait
// that ran out (which it simply tries again).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "shared-signin/device_lock.h"
#include "tests/shared-signin/lock_until_taken.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: lock_stress_child DIR COUNTER_FILE ITERATIONS\n";
    return 2;
  }
  const tamzo::signin::SigninDir dir{argv[1], false};
  const std::string counter_file = argv[2];
  const int iterations = std::atoi(argv[3]);
  tamzo::signin::LockRenewer renewer;
  for (int i = 0; i < iterations; ++i) {
    auto lock = tamzo_test::lock_until_taken(dir, renewer);
    if (!lock) return 2;
    long long count = 0;
    {
      std::ifstream in(counter_file);
      in >> count;
    }
    {
      std::ofstream out(counter_file, std::ios::trunc);
      out << count + 1 << "\n";
    }
    tamzo::signin::release_device_lock(*lock);
  }
  return 0;
}
