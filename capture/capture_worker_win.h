#pragma once
// capture/ takes the screen into an image: the geometry of every range, the capture sources, the
// in-memory bitmap, the region the overlay chose. Its worker, here, turns each request into an
// image and a shot name and hands both to an encoder job (encode_job_win.h), which encodes
// with encode/ into a file of shots/.

class ShotEngine;

// Starts the worker's thread for the engine; without it no shot is taken, and the engine's
// CaptureThreadEnded stays set so that nobody waits for it.
void StartCaptureWorker(ShotEngine& engine);

// The worker itself, on the calling thread: each request becomes an image and a shot name for an
// encoder job, until the engine's quit event. Sets the engine's CaptureThreadEnded when it
// returns. StartCaptureWorker runs it on a thread of its own.
void RunCaptureWorker(ShotEngine& engine);
