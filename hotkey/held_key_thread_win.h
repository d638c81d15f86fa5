#pragma once
// The thread that keeps requesting shots while the hotkey stays held down.

// The parameter is the main frame. Clears its ContinuousThreadRunning as its last action.
unsigned HotKeyHeldThreadProc(void* mainFrame);
