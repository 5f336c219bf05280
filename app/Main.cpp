// The program's entry point: one game object, Initialize, Run, delete.

#include "game/QCEngine3.h"
#include "platform/win32/Library.h"

int WinMain(win32::HINSTANCE instance, win32::HINSTANCE, char*, int) {
    (void)instance;
    EngineGameInstance = new QCEngine3();
    EngineGameInstance->Initialize();
    EngineGameInstance->Run();
    delete EngineGameInstance;
    EngineGameInstance = nullptr;
    return 0;
}

int main() { return WinMain(win32::GetModuleHandleA(nullptr), nullptr, nullptr, 1); }
