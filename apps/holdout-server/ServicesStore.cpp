/*
 * Gives equal neighbouring scores one rank: 90, 80, 80, 70 become 1, 2, 2, 4.
 */
#include "ServicesStore.h"

namespace server {

void AssignRanks(std::vector<BoardEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].rank = i > 0 && entries[i].score == entries[i - 1].score ? entries[i - 1].rank : static_cast<int64_t>(i) + 1;
}

}  // namespace server
