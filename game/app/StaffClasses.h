#pragma once
// The scene classes of the café's staff: "boss" (QCBoss, published as the scene's boss) and
// "worker" (QCWorker). Entered into the game's item class table at start-up.

void RegisterStaffClasses();
