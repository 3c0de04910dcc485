#pragma once

#include "Platform/Midi/MidiTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// The folder that holds the virtual MIDI ports, shared by this program and
// the devices that stand in for hardware (the simulated device, tests). A
// port is known by its id, a file name, and shows a name, which is its id
// unless its device gives another; two ports of one name and other ids are
// two devices named alike, as two sound cards of one product are:
//   <root>/in/<port id>   a Unix stream socket on which a device sends to programs
//   <root>/out/<port id>  a Unix stream socket on which programs send to a device
//   <root>/.lock-<port id> locked by the one device that publishes the id
//   <root>/.connection-<port id> where that device is plugged in, when it
//                          declares it: one line of text
//   <root>/.name-<port id> the name the port shows, when it is not its id:
//                          one line of text
// The root is $KW_VIRTUAL_MIDI_DIR, else ${XDG_RUNTIME_DIR:-/tmp}/kw-virtual-midi.
// A device listens on both sockets and removes them when it goes away.
class VirtualMidiFolder {
public:
    // Reads the environment at each call.
    static std::string DefaultRoot();

    VirtualMidiFolder();
    explicit VirtualMidiFolder(std::string root);

    const std::string& Root() const { return mRoot; }
    std::string DirectionFolder(MidiDirection direction) const;
    std::string PortPath(MidiDirection direction, std::string_view portId) const;
    std::string LockPath(std::string_view portId) const;
    std::string ConnectionPath(std::string_view portId) const;
    std::string NamePath(std::string_view portId) const;

    // The connection that the device of this port declares; empty when it
    // declares none, or its file is not a short regular file of this user
    // holding one line of printable text (at most kMaxConnectionLength
    // bytes).
    std::string ReadConnection(std::string_view portId) const;
    // Replaces the file whole (written aside, then moved into place); an
    // empty connection removes it. For the device that holds the id's lock.
    MidiResult WriteConnection(std::string_view portId, std::string_view connection) const;
    static constexpr std::size_t kMaxConnectionLength = 200;
    // Text that a connection file, or a name file, may hold: printable, one
    // line, not empty, at most kMaxConnectionLength bytes.
    static bool IsValidConnection(std::string_view connection);

    // The name the port shows: what its name file holds, read as a
    // connection file is; the id where there is none, or it holds no such
    // line.
    std::string ReadName(std::string_view portId) const;
    // As WriteConnection; a name that is the id removes the file.
    MidiResult WriteName(std::string_view portId, std::string_view name) const;

    // Creates the root (with any missing parents), in/ and out/ with mode
    // 0700. An existing root, in/ or out/ is used only when it is a folder
    // (not a symbolic link) of this user without access for group or
    // others; otherwise AccessDenied (InvalidArgument for a file) with the
    // refusal, naming the folder, in *refusal when given. Existing folders
    // above the root are not checked.
    MidiResult Create(std::string* refusal = nullptr) const;

    // The ids of the sockets in in/ (Input) or out/ (Output), sorted by
    // their bytes. A missing folder lists nothing.
    std::vector<std::string> ListPorts(MidiDirection direction) const;

    // A port id, and a name that is its port's id, is a file name: not
    // empty, no '/', no NUL, not "." or "..".
    static bool IsValidPortName(std::string_view portName);

private:
    static std::string ReadLine(const std::string& path);
    MidiResult WriteLine(const std::string& path, std::string_view text) const;

    std::string mRoot;
};

} // namespace Platform
