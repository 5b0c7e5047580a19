// CDesktopOpener: opens a file or a folder with the desktop's default handler for it (the
// platform's ShellExecute with "open"): a folder in the file manager, a video in the player.
//
// The dialogs hold a pointer to one, so that tests can put a recorder in its place. GUI thread
// only.
#pragma once

#include <string>

class CDesktopOpener {
 public:
  virtual ~CDesktopOpener() = default;
  // Hands path (absolute, exact bytes as kernel/text_conv.h keeps them) to the desktop; answers
  // false when the desktop refused it. Returns at once; the handler runs as its own program.
  virtual bool Open(const std::wstring& path);

  // The opener that reaches the desktop.
  static CDesktopOpener& Default();
};
