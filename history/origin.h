#pragma once
// Who this program's history entries are made by across a team: the laptop's id, made once and
// kept in a file of the config folder, and random keys for the entries.
#include <string>

namespace history {

inline constexpr char kLaptopIdFile[] = "laptop-id";

// 32 lower-case hex digits from the system's random source (128 bits).
std::string RandomKey();

// The laptop id kept in `folder`/laptop-id, made and stored on first use. "" with the reason in
// `error` when it can neither be read nor stored (the history then has no origin to give).
std::string LaptopId(const std::string& folder, std::string& error);

}  // namespace history
