#include "KWFramework/Application/MFCFrameworkApp.h"
#include "Panel/UI/LApplication.h"
#include "Platform/System/Process.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    KW::MFCFrameworkApp<KW::LApplication> framework;
    return framework.RunEntry(arguments, Platform::Process::CommandLineText());
}
