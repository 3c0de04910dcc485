#pragma once

#include "Platform/System/PrivatePath.h"

#include <string>
#include <string_view>

namespace Platform {

// The user's folders after the XDG base-directory rules. A variable that is
// unset, empty or not an absolute path is ignored and its standard fallback
// used; KW_INSTANCE_DIR alone is refused when relative (see Instances). The environment is read on every call; calls may come from any thread
// as long as nothing changes the environment meanwhile.
class UserFolders {
public:
    enum class Base { Config, Data };

    // $HOME, else the home folder of the user's account entry.
    static std::string Home();
    // $XDG_CONFIG_HOME, else $HOME/.config.
    static std::string ConfigHome();
    // $XDG_DATA_HOME, else $HOME/.local/share.
    static std::string DataHome();
    // $XDG_DOCUMENTS_DIR, else the entry in user-dirs.dirs, else $HOME/Documents;
    // created when missing.
    static std::string Documents();

    // $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may
    // enter (created with mode 0700 when missing); else the private fallback
    // $TMPDIR/kw-runtime-<uid> (or /tmp/...), made and checked the same way.
    // Empty when no safe folder can be had.
    static std::string Runtime();

    // The folder of this user's single-instance locks and sockets: the same
    // for every process of the user whatever its environment, so it comes
    // from the user id alone and never from XDG_RUNTIME_DIR, TMPDIR or HOME,
    // which a desktop launcher, a script, a service or "sudo -E" set apart.
    // It is /run/user/<uid> when that is a private folder of this user (what
    // a login session provides, and what XDG_RUNTIME_DIR names in one), else
    // /tmp/kw-runtime-<uid>, made with mode 0700 and used only when it is a
    // real folder of this user that nobody else may enter, in folders that
    // nobody else can change (PrivatePath::Folder). $KW_INSTANCE_DIR
    // stands in for both, made and checked the same way: tests that run
    // programs side by side give each its own. Set but relative, it is
    // refused, not ignored. When no safe folder can be had, the answer is
    // not usable and tells which folder is in the way and why.
    static PrivatePath Instances();
    // The same choice with other folders in place of /run/user and /tmp.
    static PrivatePath InstancesUnder(const std::string& sessionRoot, const std::string& temporaryRoot);

    // base/<company>/<product>, each level made a valid file name and created
    // with mode 0700. The path is returned even when creating it failed.
    static std::string AppFolder(Base base, std::string_view company, std::string_view product);
};

} // namespace Platform
