#include "Policy/PolicyStore.h"

#include <cerrno>

#include "Foundation/FileSystem.h"
#include "Foundation/Locations.h"
#include "Foundation/Path.h"
#include "Foundation/SystemError.h"
#include "Foundation/Text.h"
#include "Policy/PolicyDocument.h"
#include "Policy/PolicyParser.h"

namespace corvane {

namespace {

// The file's text; nothing when nothing is there. A file that is not UTF-8 is an error, like
// one that cannot be read, and so is a link that leads nowhere: the policy it stands for (and
// its deny rules) is there for the user, only out of reach.
std::optional<std::string> readText(const std::string& path) {
    std::optional<std::string> contents = FileSystem::readFile(path);
    if (!contents && FileSystem::isSymbolicLink(path)) throwSystemError(ENOENT, "read", path);
    if (contents && !Text::isValidUtf8(*contents)) throwSystemError(EILSEQ, "read", path);
    return contents;
}

// Rewrites an existing policy file. A link (a policy kept with the user's other settings
// elsewhere) stays a link: the file it leads to is replaced. The new file keeps the old one's
// permission bits, so a policy the user made private stays private.
void writeText(const std::string& path, std::string_view text) {
    const std::string target = FileSystem::isSymbolicLink(path) ? FileSystem::realPath(path).value_or(path) : path;
    FileSystem::writeFileAtomically(target, text, FileSystem::fileMode(target));
}

// Anything at the path, a link that leads nowhere included: a user's link is never replaced by
// a starter file.
bool somethingAt(const std::string& path) { return FileSystem::fileExists(path) || FileSystem::isSymbolicLink(path); }

}  // namespace

std::string PolicyStore::defaultGlobalFileURL(const Environment& environment) {
    if (auto folder = Locations::folderFromVariable(environment, policyHomeVariable)) {
        return Path::join(*folder, fileName);
    }
    return Path::join(Path::join(Locations::homeFolder(environment).value_or(""), ".corvane"), fileName);
}

std::string PolicyStore::projectFileURL(std::string_view projectRoot) {
    return Path::join(Path::join(projectRoot, ".corvane"), fileName);
}

PolicyStore::LoadResult PolicyStore::load(const std::optional<std::string>& projectRoot) const {
    LoadResult result;
    result.policy = read(globalFileURL, result.problems);
    if (!projectRoot) return result;
    const std::string projectFile = projectFileURL(*projectRoot);
    // The home folder as a project root names the global file itself: read it once.
    if (projectFile == globalFileURL) return result;
    const Policy project = read(projectFile, result.problems);
    result.policy = result.policy.merging(project);
    return result;
}

PolicyStore::LoadResult PolicyStore::loadFile(const std::string& path) const {
    LoadResult result;
    result.policy = read(path, result.problems);
    return result;
}

bool PolicyStore::add(std::string_view ruleText, PolicyRuleKind kind,
                      const std::optional<std::string>& projectRoot) const {
    const std::string path = fileFor(projectRoot);
    ensureFile(path, templateFor(projectRoot));
    const std::optional<std::string> text = readText(path);
    if (!text) throwSystemError(ENOENT, "read", path);
    PolicyDocument document{*text};
    if (!document.insert(ruleText, kind)) return false;
    writeText(path, document.text);
    return true;
}

bool PolicyStore::appendAllowRule(std::string_view ruleText, const std::optional<std::string>& projectRoot) const {
    return add(ruleText, PolicyRuleKind::allow, projectRoot);
}

bool PolicyStore::remove(std::string_view ruleText, PolicyRuleKind kind,
                         const std::optional<std::string>& projectRoot) const {
    const std::string path = fileFor(projectRoot);
    const std::optional<std::string> text = readText(path);
    if (!text) return false;
    PolicyDocument document{*text};
    const bool gone = document.remove(ruleText, kind);
    // Copies the editor could delete are deleted even when the reader still finds another.
    if (document.text != *text) writeText(path, document.text);
    return gone;
}

bool PolicyStore::writeTemplateIfMissing(const std::optional<std::string>& projectRoot) const {
    const std::string path = fileFor(projectRoot);
    if (somethingAt(path)) return false;
    // Missing folders above the file are created 0700; the file keeps the default mode.
    return FileSystem::writeFileIfAbsent(path, templateFor(projectRoot), std::nullopt);
}

bool PolicyStore::writeGlobalTemplateIfMissing() const { return writeTemplateIfMissing(std::nullopt); }

std::string PolicyStore::fileFor(const std::optional<std::string>& projectRoot) const {
    return projectRoot ? projectFileURL(*projectRoot) : globalFileURL;
}

std::string_view PolicyStore::templateFor(const std::optional<std::string>& projectRoot) {
    return projectRoot ? projectTemplate : globalTemplate;
}

Policy PolicyStore::read(const std::string& path, std::vector<std::string>& problems) {
    try {
        const std::optional<std::string> text = readText(path);
        if (!text) return Policy{};
        return PolicyParser::parse(*text);
    } catch (const PolicyParser::ParseError& error) {
        problems.push_back(path + ": " + error.description());
    } catch (const std::exception& error) {
        problems.push_back(path + ": " + error.what());
    }
    return Policy{};
}

void PolicyStore::ensureFile(const std::string& path, std::string_view starterText) {
    if (somethingAt(path)) return;
    // Missing folders above the file are created 0700; the file keeps the default mode. A file
    // that appeared meanwhile is kept.
    FileSystem::writeFileIfAbsent(path, starterText, std::nullopt);
}

}  // namespace corvane
