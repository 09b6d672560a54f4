#!/usr/bin/env bash
# Makes alarm.wav, the sound before the end of a segment: 0.4 s of 880 Hz, 44.1 kHz,
# 16-bit stereo, faded in and out over 10 ms.
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "sine=frequency=880:sample_rate=44100:duration=0.4" \
  -af "volume=4,afade=t=in:d=0.01,afade=t=out:st=0.39:d=0.01" -ac 2 -c:a pcm_s16le -fflags +bitexact alarm.wav
