#!/usr/bin/env bash
# Makes the test media into OUTDIR (default: the current folder):
#   redblue.mp4  320x240, 25 fps, 2 s, MPEG-4 video and AAC sound: red for 1 s, then blue
#   redblue10.mp4 320x240, 25 fps, 10 s, MPEG-4 video and AAC sound (1 kHz): red for 5 s, then
#                blue
#   course60.mp4 160x120, 25 fps, 60 s, H.264 without sound; frame N is grey 20 + 3 (N mod 50)
#   counter.mp4  64x64, 25 fps, 4 s, H.264 with a key frame every 50 frames; frame N is
#                grey 20 + 2N
#   long.mp4     64x64, 25 fps, 30 s, H.264 and AAC; frame N is grey 20 + 2 (N mod 100)
#   tone.wav     3.000 s of a 1 kHz sine, 44.1 kHz, 16-bit stereo
#   trunc.mp4    the first 4 KB of the red-blue video with its index first
#   s85.mp3, s88.mp3, s120.mp3, s170.mp3
#                200 s of a quiet sine, 22.05 kHz mono, ID3 tags: title "Song N", artist
#                "Test Band", TBPM N
#   pic.png      64x48 grey picture
#   fake.mp4     a text playlist naming http://127.0.0.1:PORT/seg.ts (PORT default 8089)
# usage: make_media.sh [OUTDIR] [PORT]
set -euo pipefail
out="${1:-.}"
port="${2:-8089}"
mkdir -p "$out"
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)

"${ff[@]}" -f lavfi -i "color=c=black:s=320x240:r=25:d=2,format=rgb24,geq=r='if(lt(T,1),255,0)':g=0:b='if(lt(T,1),0,255)'" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
  -c:v mpeg4 -q:v 2 -pix_fmt yuv420p -c:a aac -b:a 96k -ac 2 -shortest -fflags +bitexact "$out/redblue.mp4.part.mp4"
mv "$out/redblue.mp4.part.mp4" "$out/redblue.mp4"

"${ff[@]}" -f lavfi -i "color=c=black:s=320x240:r=25:d=10,format=rgb24,geq=r='if(lt(T,5),255,0)':g=0:b='if(lt(T,5),0,255)'" \
  -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=10" \
  -c:v mpeg4 -q:v 2 -pix_fmt yuv420p -c:a aac -b:a 96k -ac 2 -shortest -fflags +bitexact "$out/redblue10.mp4.part.mp4"
mv "$out/redblue10.mp4.part.mp4" "$out/redblue10.mp4"

"${ff[@]}" -f lavfi -i "color=c=black:s=160x120:r=25:d=60,format=rgb24,geq=r='20+3*mod(N,50)':g='20+3*mod(N,50)':b='20+3*mod(N,50)'" \
  -c:v libx264 -preset veryfast -crf 23 -g 25 -pix_fmt yuv420p -an -fflags +bitexact "$out/course60.mp4.part.mp4"
mv "$out/course60.mp4.part.mp4" "$out/course60.mp4"

"${ff[@]}" -f lavfi -i "color=c=black:s=64x64:r=25:d=4,format=rgb24,geq=r='20+2*N':g='20+2*N':b='20+2*N'" \
  -c:v libx264 -preset veryfast -qp 0 -g 50 -keyint_min 50 -sc_threshold 0 -bf 0 -pix_fmt yuv420p \
  -fflags +bitexact "$out/counter.mp4.part.mp4"
mv "$out/counter.mp4.part.mp4" "$out/counter.mp4"

"${ff[@]}" -f lavfi -i "color=c=black:s=64x64:r=25:d=30,format=rgb24,geq=r='20+2*mod(N,100)':g='20+2*mod(N,100)':b='20+2*mod(N,100)'" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
  -c:v libx264 -preset veryfast -crf 18 -g 50 -pix_fmt yuv420p -c:a aac -b:a 64k -ac 2 -shortest \
  -fflags +bitexact "$out/long.mp4.part.mp4"
mv "$out/long.mp4.part.mp4" "$out/long.mp4"

"${ff[@]}" -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=3" -ac 2 -c:a pcm_s16le \
  -fflags +bitexact "$out/tone.wav.part.wav"
mv "$out/tone.wav.part.wav" "$out/tone.wav"

"${ff[@]}" -i "$out/redblue.mp4" -c copy -movflags +faststart "$out/trunc.full.mp4"
head -c 4096 "$out/trunc.full.mp4" > "$out/trunc.mp4"
rm -f "$out/trunc.full.mp4"

printf '#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\nhttp://127.0.0.1:%s/seg.ts\n#EXT-X-ENDLIST\n' \
  "$port" > "$out/fake.mp4"

for bpm in 85 88 120 170; do
  "${ff[@]}" -f lavfi -i "sine=frequency=$((200 + bpm)):sample_rate=22050:duration=200" -ac 1 -c:a libmp3lame -b:a 32k \
    -id3v2_version 3 -metadata title="Song $bpm" -metadata artist="Test Band" -metadata TBPM="$bpm" \
    -fflags +bitexact "$out/s$bpm.part.mp3"
  mv "$out/s$bpm.part.mp3" "$out/s$bpm.mp3"
done

"${ff[@]}" -f lavfi -i "color=c=gray:s=64x48:d=1" -frames:v 1 "$out/pic.part.png"
mv "$out/pic.part.png" "$out/pic.png"
