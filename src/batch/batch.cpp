#include "batch/batch.h"

namespace batch {

int run_batch(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "zentravi-gen: not built yet\n";
  return 2;
}

}  // namespace batch
