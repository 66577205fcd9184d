#pragma once
// "silence": PCM silence of a given length as an input of a task, e.g.
// "-f silence -duration 2500000 -sample_rate 48000 -channels 2" (input name
// free, "silence"). A joined part without sound is converted with it as its
// sound, so the joined file keeps a sound stream and plays silence of the
// part's length where that part is. Packets of 4096 samples (the last one
// shorter) carry the time of their first sample in microseconds; the input
// ends after the length. Nothing is paced: packets are made as fast as they
// are read.

// Registers the source (a second call does nothing).
void RegisterSilenceSource();
