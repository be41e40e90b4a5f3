#pragma once
// Control ids of the insertion depth dialog (dialog 186).
namespace res::insertion_depth {

constexpr int kDialogId = 186;

constexpr int kDepth = 1116;

}  // namespace res::insertion_depth
