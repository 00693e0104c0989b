#include "check.h"
namespace setupcheck {
void DiscCheck::DryRun(std::ostream&) {}
}
