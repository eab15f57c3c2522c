// The desktop portal's ScreenCast over D-Bus (GDBus): a session, one
// monitor chosen in the portal's dialog (or no dialog, when a restore token
// from an earlier recording still holds), the cursor as metadata where
// offered else embedded, and the PipeWire connection the frames come on.
#pragma once

#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GVariant GVariant;
typedef struct _GVariantBuilder GVariantBuilder;

namespace vistrel {

// What an opened cast gives the PipeWire side.
struct ScreenCastStream {
  int pipewireFd = -1;   // owned by the ScreenCastSession
  unsigned nodeId = 0;   // the stream's PipeWire node
  int logicalWidth = 0;  // the monitor in its logical coordinates
  int logicalHeight = 0;
  bool cursorAsMetadata = false;  // else the compositor draws it in (or leaves it out)
};

// One portal session, closed when destroyed. User-interface thread only.
class ScreenCastSession {
 public:
  ScreenCastSession();
  ~ScreenCastSession();
  ScreenCastSession(const ScreenCastSession&) = delete;
  ScreenCastSession& operator=(const ScreenCastSession&) = delete;

  // Asks the portal for one monitor. restoreToken may be empty; *newToken
  // gets the token to give next time (empty when the portal gave none).
  // Empty when the cast started; else why not, as a sentence, and the
  // session is of no further use.
  std::string open(const std::string& restoreToken, bool wantCursor, std::string* newToken);

  const ScreenCastStream& stream() const { return cast; }

  // Reads the bus's messages without waiting; false once the portal has
  // closed the session (the monitor went away, or the desktop ended it).
  bool service();

 private:
  // Calls method with the arguments before the options (a tuple's
  // format, e.g. "o" or "os", and the values), the options given a
  // handle_token, and waits for the portal's answer on the request:
  // *results (to unref) when the answer is 0. waitMs < 0 waits as long
  // as the user takes. Empty, or why not.
  std::string request(const char* method, GVariant* leading, GVariantBuilder* options, int waitMs, GVariant** results);
  std::string openCast(const std::string& restoreToken, bool wantCursor, std::string* newToken);
  unsigned readUnsignedProperty(const char* name, bool* found);

  GMainContext* context = nullptr;
  GDBusConnection* bus = nullptr;
  std::string sessionPath;
  unsigned closedSubscription = 0;
  bool closed = false;
  int tokenCounter = 0;
  ScreenCastStream cast;
};

}  // namespace vistrel
