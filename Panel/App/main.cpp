#include "Panel/App/HeadlessUpdaterApp.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    KW::HeadlessUpdaterApp application(arguments);
    return application.Run();
}
