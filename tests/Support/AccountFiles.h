#pragma once

// Account and group databases of a test's own, for tests of what the
// accounts and groups of the machine decide: files written by the test and
// bound over /etc/passwd and /etc/group in a mount namespace of its own
// (PrivateMounts), where glibc's files back-end reads them at each look-up.
// Needs root, as CI runs.

#include "Support/PrivateMounts.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// Why the databases that a process reads are not the files bound over
// /etc (a name-service cache answers, or a service comes before the
// files); empty when they are.
inline std::string WhyAccountFilesAreNotRead()
{
    for (const char* socketPath : {"/run/nscd/socket", "/var/run/nscd/socket"}) {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath, sizeof address.sun_path - 1);
        const bool answers = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (answers)
            return std::string("a name-service cache answers at ") + socketPath;
    }
    std::ifstream conf("/etc/nsswitch.conf");
    if (!conf)
        return {};
    for (std::string line; std::getline(conf, line);) {
        std::istringstream words(line);
        std::string database;
        std::string first;
        words >> database >> first;
        if (database != "passwd:" && database != "group:")
            continue;
        if (first != "files" && first != "compat")
            return "/etc/nsswitch.conf reads " + database + " from " + first + " first";
    }
    return {};
}

// Writes the two databases into the folder given ("passwd" and "group")
// and binds them over the system's in the namespace. 0 on success, else
// the errno of the step that failed.
inline int BindAccountFiles(PrivateMounts& mounts, const std::string& folder, const std::string& accounts,
                            const std::string& groups)
{
    const std::string passwdPath = folder + "/passwd";
    const std::string groupPath = folder + "/group";
    std::ofstream(passwdPath, std::ios::binary) << accounts;
    std::ofstream(groupPath, std::ios::binary) << groups;
    if (::chmod(passwdPath.c_str(), 0644) != 0 || ::chmod(groupPath.c_str(), 0644) != 0)
        return errno;
    int error = 0;
    mounts.Run([&] {
        if (::mount(passwdPath.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
            || ::mount(groupPath.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
            error = errno;
    });
    return error;
}

// Gives a folder a POSIX access list that lets the account named do what
// the owner does, as "setfacl -m u:NAMED:rwx" would: the owner's, the
// group's and the mask's rights rwx, the others' r-x (the folder's mode
// then reads 0775). 0 on success, else the errno (EOPNOTSUPP where the
// file system keeps no access lists).
inline int GiveAccessList(const std::string& path, uid_t named)
{
    // The kernel's little-endian form: a version, then entries of a tag,
    // the rights and an id, in the order of their tags.
    constexpr std::uint32_t kVersion = 2;
    constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
    const struct {
        std::uint16_t tag;
        std::uint16_t rights;
        std::uint32_t id;
    } entries[] = {{0x01, 7, kNoId}, {0x02, 7, named}, {0x04, 7, kNoId}, {0x10, 7, kNoId}, {0x20, 5, kNoId}};
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(kVersion, 4);
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.rights, 2);
        put(entry.id, 4);
    }
    return ::setxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

} // namespace TestSupport
