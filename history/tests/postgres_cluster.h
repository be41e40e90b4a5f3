#pragma once
// The throwaway PostgreSQL cluster of the postgres_cluster fixture (testing/postgres_cluster.sh).
#include <cstdlib>
#include <fstream>
#include <string>

namespace vtest {

// The cluster's folder (its socket is there, port 5432, superuser velmor), read from the state
// file VELMOR_PG_STATE names; "" outside ctest or when the fixture did not start one.
inline std::string PostgresClusterFolder() {
  const char* state = std::getenv("VELMOR_PG_STATE");
  std::ifstream in(state ? state : "");
  std::string folder;
  std::getline(in, folder);
  return folder;
}

}  // namespace vtest
