/*
 * The installer base's defaults: a destructor, and an upgrade that returns an empty list.
 */
#include "Integrations/HookInstaller.h"

namespace corvane {

HookInstaller::~HookInstaller() = default;

std::vector<std::string> HookInstaller::upgrade() { return {}; }

}  // namespace corvane
