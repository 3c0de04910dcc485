/*
 * Keeps the sink as one atomic pointer, so swapping it and logging through it need no lock. The
 * pointer is never null, since a null request installs the standard error writer.
 */
#include "KWFramework/Utilities/Storage/StorageLog.h"

#include "Platform/System/Path.h"
#include "Platform/System/Process.h"

#include <atomic>
#include <iostream>
#include <string>

namespace KW {

namespace {

void WriteToStandardError(std::string_view line)
{
    // Text and line feed are joined first, so they go out in one insertion.
    std::string text(line);
    text += '\n';
    std::cerr << text << std::flush;
}

std::atomic<StorageLogSink> gSink{&WriteToStandardError};

} // namespace

StorageLogSink SetStorageLogSink(StorageLogSink sink)
{
    return gSink.exchange(sink != nullptr ? sink : &WriteToStandardError);
}

void WriteStorageLog(std::string_view line)
{
    gSink.load()(ProgramPrefix() + std::string(line));
}

std::string ProgramPrefix()
{
    const std::string name = Platform::Path::FileName(Platform::Process::ExecutablePath());
    return name.empty() ? std::string() : name + ": ";
}

} // namespace KW
