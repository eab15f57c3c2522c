// The end-to-end tests' hands inside Wine: a console program that reads one
// command per line on standard input and answers one line on standard
// output, so that a test drives the recorder's windows from outside its
// process the way a user would, without paying a Wine start per step.
//
// Every answer starts with "ok" or "error". Window handles travel as
// decimal numbers; the last argument of a command that takes text runs to
// the end of the line. Texts in both directions are percent-encoded UTF-8
// (%XX for bytes outside printable ASCII and for '%' itself), so paths with
// backslashes and texts with line breaks pass unchanged.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/support/find_descendant.h"

namespace {

std::string percentDecode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string percentEncode(const std::string& text) {
  std::string encoded;
  for (unsigned char c : text) {
    if (c > 32 && c < 127 && c != '%') {
      encoded += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return encoded;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
  return bytes;
}

HWND toWindow(const std::string& number) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoll(number.c_str(), nullptr, 10)));
}

std::string fromWindow(HWND window) { return std::to_string(reinterpret_cast<INT_PTR>(window)); }

std::wstring windowText(HWND window) {
  // WM_GETTEXT rather than GetWindowText: the latter does not ask windows of
  // other processes for their controls' texts.
  wchar_t text[8192] = {};
  SendMessageTimeoutW(window, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

// The window with that id anywhere below root; root itself for id 0.
HWND descendant(HWND root, int id) { return id == 0 ? root : vistrel::findDescendant(root, id); }

// The first visible top-level window owned by owner whose title is title
// (any title when title is empty).
HWND ownedWindow(HWND owner, const std::wstring& title) {
  struct Search {
    HWND owner;
    const std::wstring* title;
    HWND found;
  } search = {owner, &title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* s = reinterpret_cast<Search*>(parameter);
        if (GetWindow(window, GW_OWNER) != s->owner || !IsWindowVisible(window)) return TRUE;
        if (!s->title->empty() && windowText(window) != *s->title) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The texts of all static controls below window, one per line: what a
// message box says.
std::wstring staticTexts(HWND window) {
  std::wstring texts;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM parameter) -> BOOL {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        if (lstrcmpiW(className, L"Static") == 0) {
          auto* all = reinterpret_cast<std::wstring*>(parameter);
          const std::wstring text = windowText(child);
          if (!text.empty()) *all += text + L"\n";
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// The file name box of the classic save dialog: the Edit inside combo box
// 0x47c where there is one, else the plain Edit 0x480.
HWND fileNameEdit(HWND dialog) {
  if (HWND combo = descendant(dialog, 0x47c)) {
    HWND edit = nullptr;
    EnumChildWindows(
        combo,
        [](HWND child, LPARAM parameter) -> BOOL {
          wchar_t className[16] = {};
          GetClassNameW(child, className, 16);
          if (lstrcmpiW(className, L"Edit") != 0) return TRUE;
          *reinterpret_cast<HWND*>(parameter) = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&edit));
    if (edit) return edit;
  }
  return descendant(dialog, 0x480);
}

// Answers the save dialog with path: types it, presses Save and says yes to
// an overwrite prompt, repeating both until the dialog has gone (a dialog
// still setting itself up may reset the box or miss the press).
bool answerSaveDialog(HWND dialog, const std::wstring& path) {
  for (int attempt = 0; attempt < 40 && IsWindow(dialog); ++attempt) {
    if (HWND prompt = ownedWindow(dialog, L"")) PostMessageW(prompt, WM_COMMAND, IDYES, 0);
    if (HWND edit = fileNameEdit(dialog)) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    for (int wait = 0; wait < 25 && IsWindow(dialog); ++wait) Sleep(20);
  }
  return !IsWindow(dialog);
}

std::string rectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

using Arguments = std::vector<std::string>;
using Command = std::function<std::string(const Arguments&)>;

int number(const Arguments& arguments, std::size_t index) {
  return static_cast<int>(std::strtol(arguments.at(index).c_str(), nullptr, 10));
}

const std::map<std::string, std::pair<std::size_t, Command>>& commands() {
  static const std::map<std::string, std::pair<std::size_t, Command>> table = {
      // find TITLE: the top-level window with exactly this title, or 0.
      {"find", {1, [](const Arguments& a) { return fromWindow(FindWindowW(nullptr, widen(a[0]).c_str())); }}},
      // owned OWNER TITLE: a visible top-level window of that owner, or 0.
      {"owned", {2, [](const Arguments& a) { return fromWindow(ownedWindow(toWindow(a[0]), widen(a[1]))); }}},
      // control WINDOW ID: the handle of a control anywhere below the window.
      {"control", {2, [](const Arguments& a) { return fromWindow(descendant(toWindow(a[0]), number(a, 1))); }}},
      {"exists", {1, [](const Arguments& a) { return std::string(IsWindow(toWindow(a[0])) ? "1" : "0"); }}},
      // text WINDOW ID: the window's or its control's text.
      {"text",
       {2,
        [](const Arguments& a) {
          HWND control = descendant(toWindow(a[0]), number(a, 1));
          if (!control) return std::string("error no such control");
          return percentEncode(narrow(windowText(control)));
        }}},
      // statics WINDOW: the texts of its static controls (a message box's message).
      {"statics", {1, [](const Arguments& a) { return percentEncode(narrow(staticTexts(toWindow(a[0])))); }}},
      // state WINDOW ID: visible, enabled and checked, each 0 or 1.
      {"state",
       {2,
        [](const Arguments& a) {
          HWND control = descendant(toWindow(a[0]), number(a, 1));
          if (!control) return std::string("error no such control");
          const LRESULT checked = SendMessageW(control, BM_GETCHECK, 0, 0);
          return std::string(IsWindowVisible(control) ? "1" : "0") + (IsWindowEnabled(control) ? " 1" : " 0") +
                 (checked == BST_CHECKED ? " 1" : " 0");
        }}},
      // settext WINDOW ID TEXT: WM_SETTEXT, which edits answer with a change notification.
      {"settext",
       {3,
        [](const Arguments& a) {
          HWND control = descendant(toWindow(a[0]), number(a, 1));
          if (!control) return std::string("error no such control");
          const std::wstring text = widen(a[2]);
          SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
          return std::string();
        }}},
      // check WINDOW ID 0|1: sets a check box.
      {"check",
       {3,
        [](const Arguments& a) {
          HWND control = descendant(toWindow(a[0]), number(a, 1));
          if (!control) return std::string("error no such control");
          SendMessageW(control, BM_SETCHECK, number(a, 2) ? BST_CHECKED : BST_UNCHECKED, 0);
          return std::string();
        }}},
      // command WINDOW ID: posts the click of button ID to the window, as
      // the button itself would; posted, so a modal loop it opens does not
      // hold the driver.
      {"command",
       {2,
        [](const Arguments& a) {
          HWND window = toWindow(a[0]);
          const int id = number(a, 1);
          HWND control = GetDlgItem(window, id);
          PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
          return std::string();
        }}},
      // rect WINDOW ID: the screen rectangle of the window or its control.
      {"rect",
       {2,
        [](const Arguments& a) {
          HWND control = descendant(toWindow(a[0]), number(a, 1));
          RECT r = {};
          if (!control || !GetWindowRect(control, &r)) return std::string("error no rectangle");
          return rectText(r);
        }}},
      // region WINDOW: the rectangles of the window region in window
      // coordinates, "none" when it has no region.
      {"region",
       {1,
        [](const Arguments& a) {
          HRGN region = CreateRectRgn(0, 0, 0, 0);
          const int kind = GetWindowRgn(toWindow(a[0]), region);
          std::string answer = "none";
          if (kind != ERROR) {
            const DWORD size = GetRegionData(region, 0, nullptr);
            std::vector<char> buffer(size);
            auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
            GetRegionData(region, size, data);
            const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
            answer = std::to_string(data->rdh.nCount);
            for (DWORD i = 0; i < data->rdh.nCount; ++i) answer += " " + rectText(rects[i]);
          }
          DeleteObject(region);
          return answer;
        }}},
      // post WINDOW MESSAGE WPARAM LPARAM.
      {"post",
       {4,
        [](const Arguments& a) {
          PostMessageW(toWindow(a[0]), static_cast<UINT>(number(a, 1)), static_cast<WPARAM>(std::stoll(a[2])),
                       static_cast<LPARAM>(std::stoll(a[3])));
          return std::string();
        }}},
      {"close",
       {1,
        [](const Arguments& a) {
          PostMessageW(toWindow(a[0]), WM_CLOSE, 0, 0);
          return std::string();
        }}},
      // move WINDOW LEFT TOP WIDTH HEIGHT: SetWindowPos without activation.
      {"move",
       {5,
        [](const Arguments& a) {
          SetWindowPos(toWindow(a[0]), nullptr, number(a, 1), number(a, 2), number(a, 3), number(a, 4),
                       SWP_NOZORDER | SWP_NOACTIVATE);
          return std::string();
        }}},
      // name DIALOG: the text of the save dialog's file name box.
      {"name",
       {1,
        [](const Arguments& a) {
          HWND edit = fileNameEdit(toWindow(a[0]));
          if (!edit) return std::string("error no file name box");
          return percentEncode(narrow(windowText(edit)));
        }}},
      // setname DIALOG TEXT: puts the text into the file name box, as a paste does.
      {"setname",
       {2,
        [](const Arguments& a) {
          HWND edit = fileNameEdit(toWindow(a[0]));
          if (!edit) return std::string("error no file name box");
          const std::wstring text = widen(a[1]);
          SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
          return std::string();
        }}},
      // save DIALOG PATH: answers the save dialog with the path.
      {"save",
       {2,
        [](const Arguments& a) {
          return std::string(answerSaveDialog(toWindow(a[0]), widen(a[1])) ? "" : "error the dialog stayed open");
        }}},
  };
  return table;
}

// Splits a command line into its name and at most count arguments, the
// last taking the rest of the line.
Arguments split(const std::string& line, std::size_t count) {
  Arguments parts;
  std::size_t position = 0;
  while (parts.size() < count && position <= line.size()) {
    const bool last = parts.size() + 1 == count;
    const std::size_t end = last ? line.size() : line.find(' ', position);
    parts.push_back(
        percentDecode(line.substr(position, end == std::string::npos ? std::string::npos : end - position)));
    if (end == std::string::npos) break;
    position = end + 1;
  }
  return parts;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const auto entry = commands().find(name);
    std::string answer;
    if (name == "quit") break;
    if (entry == commands().end()) {
      answer = "error unknown command " + name;
    } else {
      const Arguments arguments = split(space == std::string::npos ? "" : line.substr(space + 1), entry->second.first);
      if (arguments.size() != entry->second.first) {
        answer = "error " + name + " takes " + std::to_string(entry->second.first) + " arguments";
      } else {
        answer = entry->second.second(arguments);
        if (answer.rfind("error", 0) != 0) answer = answer.empty() ? "ok" : "ok " + answer;
      }
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
