#!/bin/sh
# Writes WAVE files in the layouts zept-wav reads, made by sox from a sine, white noise and
# speech from espeak-ng, each with a headerless copy of its samples (U8 or S16LSB) that
# sox writes from the file, and a manifest: file, copy, bits, channels, rate, riff or rifx.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
rm -f manifest manifest.tmp
espeak-ng -w speech.wav "Seven slow sine waves sang softly"

# Every channel differs, so that a channel out of place shows.
tones="sine 440 sine 550 sine 660 sine 770 sine 880 sine 990"
speech_remix() {
    case $1 in
    1) echo "remix 1" ;;
    2) echo "remix 1 1v0.5" ;;
    6) echo "remix 1 1v0.8 1v0.6 1v-0.4 1v0.2 1v-0.7" ;;
    esac
}

# make SIGNAL BITS CHANNELS RATE ENDIAN (-L for RIFF, -B for RIFX); the file is named after them.
make() {
    signal=$1 bits=$2 channels=$3 rate=$4 endian=$5
    container=$([ "$endian" = -B ] && echo rifx || echo riff)
    name="${signal}_${bits}_${channels}_${rate}_$container"
    fmt="-r $rate -c $channels -b $bits $endian"
    case $signal in
    sine) sox -V1 -D -n $fmt "$name.wav" synth 0.25 $tones ;;
    noise) sox -V1 -D -n $fmt "$name.wav" synth 0.25 whitenoise ;;
    speech) sox -V1 -D speech.wav $fmt "$name.wav" trim 0.2 0.3 $(speech_remix "$channels") ;;
    esac
    if [ "$bits" = 8 ]; then
        sox -V1 -D "$name.wav" -t raw -e unsigned-integer -b 8 "$name.raw"
    else
        sox -V1 -D "$name.wav" -t raw -e signed-integer -b 16 -L "$name.raw"
    fi
    echo "$name.wav $name.raw $bits $channels $rate $container" >>manifest.tmp
}

make sine 16 1 8000 -L
make sine 8 2 11025 -B
make sine 16 6 48000 -L
make sine 16 2 44100 -L
make noise 16 2 44100 -B
make noise 8 1 96000 -L
make noise 8 6 22050 -B
make noise 16 1 48000 -B
make speech 16 1 22050 -L
make speech 8 2 8000 -L
make speech 16 2 96000 -B
make speech 16 6 11025 -B
make speech 8 1 44100 -B
mv manifest.tmp manifest
