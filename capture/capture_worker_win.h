#pragma once
// The capture worker and the encoder jobs.

// The capture worker; the parameter is the main frame.
unsigned CaptureThreadProc(void* mainFrame);
// One encoder job; the parameter is an EncodeJob that the thread owns and deletes.
unsigned EncodeThreadProc(void* job);
