// The program's entry point: one game object, Initialize, Run, delete. The command line is not
// read.

#include "game/app/QCEngine3.h"
#include "platform/win32/Library.h"

int WinMain(win32::HINSTANCE instance, win32::HINSTANCE, char*, int) {
    EngineGameInstance = new QCEngine3(instance);
    EngineGameInstance->Initialize();
    EngineGameInstance->Run();
    delete EngineGameInstance;
    EngineGameInstance = nullptr;
    return 0;
}

int main() { return WinMain(win32::GetModuleHandleA(nullptr), nullptr, nullptr, 1); }
