#pragma once
// Where a replay keeps its score table: a scratch folder of its own, holding
// the table as it was at the recorded start, so that a replay never writes
// the player's real table. The program works in the folder while the replay
// plays; the player's folder is kept for what the player asks for.
//
// The folder goes however the replay ends: at its end, on SIGINT, SIGTERM
// or SIGHUP (where nothing else handles them, as the window does), and
// should the process be killed outright, at the next replay, which removes
// the player's folders whose game is gone.

#include <optional>
#include <string>

namespace orvane {

class ReplayScratch {
 public:
  ReplayScratch() = default;
  ReplayScratch(const ReplayScratch&) = delete;
  ReplayScratch& operator=(const ReplayScratch&) = delete;
  ~ReplayScratch();

  // Makes the folder, puts the table into it under `table_name` (none: no
  // table, as at a first start) and moves there. False, with the reason in
  // `error`, when it cannot.
  bool enter(const std::string& table_name, const std::optional<std::string>& table,
             std::string& error);
  // The folder, while the replay plays.
  const std::string& folder() const { return folder_; }
  // The table as the replay left it; none when there is none.
  std::optional<std::string> table() const;
  // Back to the player's folder, the scratch folder removed. Once; later
  // calls do nothing.
  void leave();

  // Removes the player's scratch folders in `base` whose game has ended
  // without removing them (killed outright). Called before a replay starts.
  static void remove_stale(const std::string& base);

  // For a moment in the player's folder (the window's PrintScreen saves its
  // picture there), then back.
  class AtHome {
   public:
    explicit AtHome(const ReplayScratch& scratch);
    AtHome(const AtHome&) = delete;
    AtHome& operator=(const AtHome&) = delete;
    ~AtHome();

   private:
    const ReplayScratch& scratch_;
  };

 private:
  std::string folder_;
  std::string table_name_;
  int home_ = -1;     // the player's folder, open
  int scratch_ = -1;  // the scratch folder, open
};

}  // namespace orvane
