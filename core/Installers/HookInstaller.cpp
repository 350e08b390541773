#include "Installers/HookInstaller.h"

namespace corvane {

HookInstaller::~HookInstaller() = default;

std::vector<std::string> HookInstaller::upgrade() { return {}; }

HookTrust HookInstaller::trust() const { return HookTrust::NotNeeded{}; }

}  // namespace corvane
