// What a page may use once the user said so: the question the program asks,
// and the answers it remembers per origin in a small file of its own in the
// profile folder. The shells read and write the file; its lines are:
//   allow notifications https://app.example
//   deny geolocation https://app.example:8443
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalinde {

enum class Permission { notifications, geolocation, camera, microphone, screen };

// One request may ask for several (camera and microphone together).
using Permissions = std::vector<Permission>;

// The dialog's question, in the program's words: "Mag <origin> je camera gebruiken?"
std::string permissionQuestion(std::string_view origin, const Permissions& asked);

// Whether an answer is kept for next time. Sharing the screen is asked
// each time, as browsers do: what is on it changes.
bool remembered(Permission permission);

class PermissionAnswers {
 public:
  // Lines it cannot read are left out; so is whatever a later line answers again.
  static PermissionAnswers parse(std::string_view text);
  std::string text() const;

  // The answer for all of `asked` from `origin`, if one was given for each
  // and they agree; else the user is asked.
  std::optional<bool> answer(std::string_view origin, const Permissions& asked) const;
  // Keeps the answer for each remembered permission; false if nothing changed.
  bool remember(std::string_view origin, const Permissions& asked, bool allowed);

  // Origins with a remembered notification answer of `allowed`.
  std::vector<std::string> notificationOrigins(bool allowed) const;

 private:
  struct Entry {
    std::string origin;
    Permission permission;
    bool allowed;
  };
  const Entry* find(std::string_view origin, Permission permission) const;
  std::vector<Entry> entries_;
};

}  // namespace korvalinde
