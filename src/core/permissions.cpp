/*
 * Words the permission question and keeps the user's answers as a list with at most one entry per
 * origin and permission. parse passes each readable line to remember, so answers from the file and
 * new ones obey the same rules, and text writes the list in the form parse reads. One table
 * supplies both the names in the file and the phrases in the question.
 */
#include "core/permissions.hpp"

#include <array>
#include <utility>

namespace korvalinde {
namespace {

struct Named {
  Permission permission;
  std::string_view name;    // in the file
  std::string_view phrase;  // in the question
};

// Each Permission needs a row here: named falls back to the first one, so a value without a row
// would be asked about and saved as notifications.
constexpr std::array kNamed{
    Named{Permission::notifications, "notifications", "je meldingen sturen"},
    Named{Permission::geolocation, "geolocation", "je locatie zien"},
    Named{Permission::camera, "camera", "je camera gebruiken"},
    Named{Permission::microphone, "microphone", "je microfoon gebruiken"},
    Named{Permission::screen, "screen", "je scherm delen"},
};

const Named& named(Permission permission) {
  for (const Named& entry : kNamed) {
    if (entry.permission == permission) return entry;
  }
  return kNamed.front();
}

std::optional<Permission> permissionNamed(std::string_view name) {
  for (const Named& entry : kNamed) {
    if (entry.name == name) return entry.permission;
  }
  return std::nullopt;
}

// An origin as the engine writes it: scheme "://" host, maybe ":" port;
// nothing that could break a line or a field.
bool plausibleOrigin(std::string_view origin) {
  const std::size_t separator = origin.find("://");
  if (separator == std::string_view::npos || separator == 0 || separator + 3 == origin.size()) return false;
  for (const char c : origin) {
    // The cast keeps bytes above 0x7f from turning negative where char is signed, which would
    // refuse them as control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  return origin.find('/', separator + 3) == std::string_view::npos;
}

// The results are views into the line, so its text must outlive them. Repeated spaces give no
// empty fields.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string permissionQuestion(std::string_view origin, const Permissions& asked) {
  std::string question = "Mag " + std::string{origin} + " ";
  const bool cameraAndMicrophone =
      asked.size() == 2 && asked[0] == Permission::camera && asked[1] == Permission::microphone;
  if (cameraAndMicrophone) return question + "je camera en microfoon gebruiken?";
  return question + std::string{named(asked.empty() ? Permission::notifications : asked.front()).phrase} + "?";
}

bool remembered(Permission permission) { return permission != Permission::screen; }

PermissionAnswers PermissionAnswers::parse(std::string_view text) {
  PermissionAnswers answers;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::vector<std::string_view> line = fields(text.substr(at, end - at));
    // Moved on before the checks, so that a skipped line cannot hold the loop in place.
    at = end + 1;
    if (line.size() != 3 || (line[0] != "allow" && line[0] != "deny") || !plausibleOrigin(line[2])) continue;
    const std::optional<Permission> permission = permissionNamed(line[1]);
    if (!permission || !remembered(*permission)) continue;
    // A later line for the same origin and permission replaces the earlier: "allow camera"
    // followed by "deny camera" leaves the denial.
    answers.remember(line[2], {*permission}, line[0] == "allow");
  }
  return answers;
}

// Stored origins have passed plausibleOrigin and so hold no space or newline; each entry therefore
// reads back as exactly three fields.
std::string PermissionAnswers::text() const {
  std::string out;
  for (const Entry& entry : entries_) {
    out += entry.allowed ? "allow " : "deny ";
    out += named(entry.permission).name;
    out += ' ';
    out += entry.origin;
    out += '\n';
  }
  return out;
}

const PermissionAnswers::Entry* PermissionAnswers::find(std::string_view origin, Permission permission) const {
  for (const Entry& entry : entries_) {
    if (entry.origin == origin && entry.permission == permission) return &entry;
  }
  return nullptr;
}

// Camera allowed but microphone denied gives nothing for the pair, as does an empty request. A
// request that includes the screen never has an answer, since remember does not store one.
std::optional<bool> PermissionAnswers::answer(std::string_view origin, const Permissions& asked) const {
  std::optional<bool> agreed;
  for (const Permission permission : asked) {
    const Entry* entry = find(origin, permission);
    if (!entry || (agreed && *agreed != entry->allowed)) return std::nullopt;
    agreed = entry->allowed;
  }
  return agreed;
}

bool PermissionAnswers::remember(std::string_view origin, const Permissions& asked, bool allowed) {
  if (!plausibleOrigin(origin)) return false;
  bool changed = false;
  for (const Permission permission : asked) {
    if (!remembered(permission)) continue;
    if (const Entry* entry = find(origin, permission)) {
      // The same answer again leaves the entry in place and does not count as a change.
      if (entry->allowed == allowed) continue;
      // Matched by address, as find returns a pointer into entries_; that pointer must not be used
      // after the erase. The changed answer is then added at the end.
      std::erase_if(entries_, [&](const Entry& e) { return &e == entry; });
    }
    entries_.push_back({std::string{origin}, permission, allowed});
    changed = true;
  }
  return changed;
}

// Each origin appears at most once, in the order the entries were last added or changed.
std::vector<std::string> PermissionAnswers::notificationOrigins(bool allowed) const {
  std::vector<std::string> origins;
  for (const Entry& entry : entries_) {
    if (entry.permission == Permission::notifications && entry.allowed == allowed) origins.push_back(entry.origin);
  }
  return origins;
}

}  // namespace korvalinde
