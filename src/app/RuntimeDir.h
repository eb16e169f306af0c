#pragma once

#include <QProcessEnvironment>
#include <QString>

// The per-user folders that other users must not be able to touch: the runtime
// folder (instance lock, hand-over requests, published window captions) and the
// private temporary folder. A folder another user could write into would let that
// user close or raise our instance, or plant a file under a name we trust.
namespace Kelvaro {

// True when APath is a real folder (not a link) owned by the effective user that
// neither its group nor others may write into.
bool IsPrivateFolder(const QString& APath);

// Creates APath with mode 0700 when it is missing (its parent must exist) and
// returns whether it is a private folder afterwards. An existing folder is never
// changed: one that fails the check is refused.
bool EnsurePrivateFolder(const QString& APath);

// The user's runtime folder with a trailing "/": $XDG_RUNTIME_DIR when it is set and
// private, else a private folder of our own under the cache folder
// ($XDG_CACHE_HOME, default ~/.cache). Empty when neither is usable.
QString RuntimeDir();
QString RuntimeDir(const QProcessEnvironment& AEnv);

} // namespace Kelvaro
