#pragma once

#include "Platform/System/PrivatePath.h"

#include <string>
#include <sys/types.h>
#include <string_view>
#include <vector>

namespace Platform {

// The user's folders after the XDG base-directory rules. A variable that is
// unset, empty or not an absolute path is ignored and its standard fallback
// used; KW_INSTANCE_DIR alone is refused when relative (see Instances). The
// environment is read on every call; calls may come from any thread as long
// as nothing changes the environment meanwhile.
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

    // Where this user's single-instance locks and sockets are: a folder, and
    // the machine's name that their file names carry there.
    struct InstancePlace {
        PrivatePath folder;
        // Empty in a folder that KW_INSTANCE_DIR names.
        std::string host;
        // The home folder that the place was taken for (the account's, for
        // a folder that KW_INSTANCE_DIR names, or for an account that the
        // password database gives none, the one HOME names when that folder
        // is the account's own): what lies in it is the user's to mend.
        std::string home;

        // <folder>/<name>[@<host>]<extension>, the name and the host each
        // made a valid file name; empty when the folder is not usable.
        std::string FilePath(std::string_view name, std::string_view extension) const;
    };

    // The place of this user's single-instance locks and sockets: the same
    // for every process of the user on this machine, whatever its
    // environment and whatever the session does meanwhile. So it comes from
    // the user's account alone, never from XDG_RUNTIME_DIR, TMPDIR or HOME
    // (which a desktop launcher, a script, a service or "sudo -E" set apart),
    // nor from /run/user or /tmp (a login makes the one and a logout removes
    // it while a program runs; another account can make the other's folder
    // first, and a service's private /tmp hides it): it is InstancesUnder
    // the home folder that the password database names and the machine's
    // name. $KW_INSTANCE_DIR stands in for it, made and checked as a
    // private folder (PrivatePath::Folder), with file names that carry no
    // host: tests that run programs side by side give each its own. Set but
    // relative, it is refused, not ignored. When no safe folder can be had,
    // the folder is not usable and tells which folder is in the way and why.
    // A caller takes the place once and keeps it, so that its lock and its
    // socket are in one place.
    static InstancePlace Instances();
    // <home>/.local/state/kw-instances, a private folder (made with mode
    // 0700, as are the missing levels below the home folder, which is never
    // made) in folders that nobody else can change, with file names that
    // carry the host: a home folder may be shared between machines, and a
    // run on one must neither keep out a run on another (which updates
    // another device) nor hand its command line over to it. An empty or
    // missing home folder is NoHome.
    static InstancePlace InstancesUnder(const std::string& home, const std::string& host);
    // An account's name in the password database, else "user NUMBER".
    static std::string OwnerName(uid_t user);
    // The home folder of this process's account in the password database,
    // whatever HOME says; empty when there is none.
    static std::string AccountHome();
    // When HOME names a folder that belongs to another account (as "su -m",
    // "su -p" or "sudo -E" leave it) and the path lies in it, one
    // sentence that says so, names this account's own home folder from the
    // password database, and tells the user to start the program from this
    // account's own login shell (or, for an account without a name, which
    // su cannot start, to set HOME to a home folder of its own); else empty.
    static std::string AnotherAccountsHome(const std::string& path);
    // What tells this machine from others for as long as it runs: the id in
    // the first of the files that holds a valid one (32 lower-case hex
    // digits, not all zeros, and a line end at most), else its host name
    // (gethostname), "localhost" when it has none. A host name may change
    // while the machine runs (the network's address service, hostnamectl),
    // and two machines may share one.
    static std::string MachineId(const std::vector<std::string>& idFiles = {"/etc/machine-id",
                                                                            "/var/lib/dbus/machine-id"});
    // The machine's name in the instance files' names: NameOfMachine of
    // MachineId.
    static std::string MachineName();
    // 16 lower-case hex digits of an HMAC-SHA-256 of the id keyed by this
    // program (glib's): the same for every run on the machine and from one
    // build to the next, and the id itself, which is meant to stay private,
    // is not shown. Throws std::runtime_error when glib gives no code.
    static std::string NameOfMachine(std::string_view id);

    // A folder of the program's configuration, <config home>/relative,
    // judged with every folder above it as PrivatePath::ProtectedFolder
    // does (levels made 0700 with MakeWhenMissing): one that another
    // account has or may change is not usable, and nothing in it may be
    // read or written.
    static PrivatePath ConfigFolder(std::string_view relative, PrivatePath::Creation creation);
    // What to do about a configuration folder that is not usable: where
    // HOME names another account's home folder, starting the program from
    // this account's own login shell (AnotherAccountsHome); on a read-only
    // file system, a configuration folder on another; for a folder of this
    // user's that others may change, taking their access away
    // (PrivatePath::TakeAccessAway, below the home folder); for one in the
    // home folder under a folder of another account's, giving that one back
    // (GiveBack); else a configuration folder of the user's own. Part of a
    // sentence.
    static std::string ConfigRemedy(const PrivatePath& folder);

    // The topmost file, folder or link that belongs to another account on
    // the way from the home folder given (not included) down to what stands
    // in the way of `folder` (its Path: what is there, or where something
    // could not be made, reached or written), as NotYours: as root's is in
    // a home folder where a program run with sudo made its files. Usable
    // when there is none, and when that path is not in the home folder: a
    // folder above the home folder holds more than the user's.
    static PrivatePath OthersInHome(const PrivatePath& folder, const std::string& home);
    // For what OthersInHome found, the part of a sentence that names it and
    // its owner and gives the command that gives it back to this account
    // with everything in it: "F, in your home folder, belongs to root: give
    // it back with everything in it: sudo chown -R ann: F; without sudo,
    // ask the machine's administrator to give it back to you".
    static std::string GiveBack(const PrivatePath& others);
    // For a file or folder of the program's in the home folder that could
    // not be read or written (error, an errno value), when another account's
    // file, folder or link on the way is why: the part of a sentence that
    // says so as ConfigRemedy does (GiveBack, or the HOME of another
    // account, or a read-only file system where nothing can be given back).
    // Empty for any other error, and when nothing of another account's is
    // in the way: the folder checks let root's folders pass, as / and /home
    // are, so one in the home folder is only told once it refuses.
    static std::string OthersInTheWay(const std::string& path, int error);
    // Whether the file at path (not followed when a link) belongs to an
    // account other than this process's.
    static bool IsAnotherAccounts(const std::string& path);
    // For a file kept aside because it could not be read: when it is
    // another account's, the command that gives it back as OthersInTheWay
    // says it (the kept copy is what the user may want back; the new file
    // is the user's); else empty.
    static std::string GiveBackKeptCopy(const std::string& kept);
    // The configuration's application folder, <config home>/<company>/<product>
    // with each level made a valid file name, made and judged as ConfigFolder.
    static PrivatePath AppConfigFolder(std::string_view company, std::string_view product);

    // base/<company>/<product>, each level made a valid file name and created
    // with mode 0700. The path is returned even when creating it failed.
    static std::string AppFolder(Base base, std::string_view company, std::string_view product);
};

} // namespace Platform
