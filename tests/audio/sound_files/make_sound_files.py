#!/usr/bin/env python3
"""Writes the sound files of tests/audio/sound_files_test.cpp with the tools that write such files
in the wild (sox, ffmpeg, oggenc, espeak-ng, Python's wave module, and a few hand-made chunk
layouts), and prints each file's reference decode (ffmpeg to signed 16-bit, stereo for more than
two channels; sox for Ogg Vorbis) as the rows of the test's table. Run it from this folder; it
needs sox, ffmpeg, oggenc and espeak-ng (scripts/setup.sh installs them). The files come out the
same each time, except the espeak-ng ones when its voice data changes."""
import base64
import math
import struct
import subprocess
import sys
import wave

FRAMES = 10  # the WAV files: short enough that the test lists every sample


def source(channels, frames=FRAMES):
    """Multiples of 256, exact in every WAV sample format."""
    return [((i * 37 + c * 101) % 255 - 127) * 256 for i in range(frames) for c in range(channels)]


def tone(channels, frames, rate):
    return [int(12000 * math.sin(2 * math.pi * (330 + 110 * c) * i / rate))
            for i in range(frames) for c in range(channels)]


def raw16(samples):
    return struct.pack('<%dh' % len(samples), *samples)


def run(args, stdin=None):
    subprocess.run(args, input=stdin, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def python_wave(name, channels, width, rate):
    values = source(channels)
    with wave.open(name, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        if width == 1:
            w.writeframes(bytes(v // 256 + 128 for v in values))
        else:
            w.writeframes(b''.join((v << (8 * width - 16)).to_bytes(width, 'little', signed=True)
                                   for v in values))


def sox(name, channels, rate, *encoding, samples=None):
    data = raw16(samples if samples is not None else source(channels))
    run(['sox', '-D', '-t', 'raw', '-r', str(rate), '-c', str(channels), '-e', 'signed', '-b', '16',
         '-', *encoding, name], data)


def ffmpeg(name, channels, rate, *options, layout=None, samples=None):
    data = raw16(samples if samples is not None else source(channels))
    layout_args = ['-channel_layout', layout] if layout else []
    run(['ffmpeg', '-v', 'error', '-y', '-f', 's16le', '-ar', str(rate), '-ac', str(channels),
         *layout_args, '-i', '-', '-bitexact', *options, name], data)


def ffmpeg_pipe(name, channels, rate, *options):
    out = subprocess.run(['ffmpeg', '-v', 'error', '-f', 's16le', '-ar', str(rate), '-ac',
                          str(channels), '-i', '-', '-bitexact', *options, '-f', 'wav', '-'],
                         input=raw16(source(channels)), check=True, stdout=subprocess.PIPE).stdout
    open(name, 'wb').write(out)


def chunk(tag, body):
    return tag + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')


def fmt_body(channels, rate, bits, tag=1):
    block = channels * bits // 8
    return struct.pack('<HHIIHH', tag, channels, rate, rate * block, block, bits)


def riff(chunks, magic=b'RIFF', size=None):
    body = b'WAVE' + b''.join(chunks)
    return magic + struct.pack('<I', len(body) if size is None else size) + body


def hand_made():
    """Chunk layouts other writers leave: chunks before and after fmt and data, odd sizes with
    their pad byte, sizes never filled in, big-endian and 64-bit headers."""
    data = raw16(source(2))
    fmt = chunk(b'fmt ', fmt_body(2, 44100, 16))
    info = chunk(b'LIST', b'INFOINAM' + struct.pack('<I', 5) + b'tone\0\0')
    cue = chunk(b'cue ', struct.pack('<II', 1, 1) + b'\0' * 20)
    files = {
        'chunks_around.wav': riff([chunk(b'JUNK', b'\0' * 28), chunk(b'bext', b'x' * 603), fmt,
                                   chunk(b'fact', struct.pack('<I', FRAMES)), info,
                                   chunk(b'data', data), cue, chunk(b'odd ', b'abc')]),
        'odd_chunk_before_data.wav': riff([fmt, chunk(b'note', b'hello'), chunk(b'data', data)]),
        # A writer that streams and never goes back: sizes left 0.
        'sizes_zero.wav': riff([fmt, b'data' + struct.pack('<I', 0) + data], size=0),
        # A writer that streams with the RIFF size filled in but data size 0.
        'data_zero_riff_filled.wav': riff([fmt, b'data' + struct.pack('<I', 0) + data]),
        # An empty sound: nothing after its data chunk.
        'empty.wav': riff([fmt, chunk(b'data', b'')]),
        'rifx.wav': b'RIFX' + struct.pack('>I', 36 + len(data)) + b'WAVEfmt ' +
                    struct.pack('>IHHIIHH', 16, 1, 2, 44100, 44100 * 4, 4, 16) + b'data' +
                    struct.pack('>I', len(data)) + data,
    }
    for name, b in files.items():
        open(name, 'wb').write(b)
    return list(files)


def cover_art():
    """A picture comment as taggers write it: type 3 (front cover), a PNG of 8 KiB, in base64."""
    picture = b'\x89PNG\r\n\x1a\n' + bytes(i * 7 % 256 for i in range(8192))
    mime = b'image/png'
    block = struct.pack('>II', 3, len(mime)) + mime + struct.pack('>IIIIII', 0, 64, 64, 24, 0,
                                                                  len(picture)) + picture
    return base64.b64encode(block).decode()


def reference(name, channels):
    """The decode of another program to signed 16-bit: ffmpeg for WAV, sox for Ogg Vorbis (ffmpeg
    keeps the last packet whole where the stream's end position cuts it). More than two channels are
    mixed to stereo by ffmpeg's default matrix."""
    mix = ['-ac', '2'] if channels > 2 else []
    if name.endswith('.ogg'):
        raw = subprocess.run(['sox', '-D', name, '-t', 's16', '-'], check=True,
                             stdout=subprocess.PIPE).stdout
        samples = list(struct.unpack('<%dh' % (len(raw) // 2), raw))
        if not mix:
            return samples
        # Vorbis orders 5.1 FL C FR BL BR LFE; ffmpeg's raw input is FL FR C LFE BL BR.
        assert channels == 6
        order = [0, 2, 1, 5, 3, 4]
        raw = raw16([samples[i - i % 6 + order[i % 6]] for i in range(len(samples))])
        out = subprocess.run(['ffmpeg', '-v', 'error', '-f', 's16le', '-ac', str(channels), '-ar',
                              '48000', '-i', '-', *mix, '-f', 's16le', '-'], input=raw, check=True,
                             stdout=subprocess.PIPE).stdout
    else:
        out = subprocess.run(['ffmpeg', '-v', 'error', '-i', name, *mix, '-f', 's16le', '-'],
                             check=True, stdout=subprocess.PIPE).stdout
    return list(struct.unpack('<%dh' % (len(out) // 2), out))


def probe(name):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'stream=sample_rate,channels',
                          '-of', 'csv=p=0', name], check=True, stdout=subprocess.PIPE, text=True)
    rate, channels = out.stdout.split()[0].split(',')
    return int(rate), int(channels)


def main():
    good = []  # (file, tool description)
    bad = []
    for width, rate in ((1, 8000), (2, 11025), (3, 22050), (4, 96000)):
        name = 'wave_module_%dbit.wav' % (8 * width)
        python_wave(name, 2 if width % 2 == 0 else 1, width, rate)
        good.append(name)
    python_wave('wave_module_6ch.wav', 6, 2, 48000)  # format 1 with six channels, no mask
    good.append('wave_module_6ch.wav')

    for name, ch, rate, enc in (
            ('sox_u8.wav', 1, 8000, ['-e', 'unsigned', '-b', '8']),
            ('sox_s16.wav', 2, 44100, ['-b', '16']),
            ('sox_s24.wav', 2, 48000, ['-b', '24']),          # extensible
            ('sox_s32.wav', 1, 96000, ['-b', '32']),          # extensible
            ('sox_f32.wav', 2, 44100, ['-e', 'float', '-b', '32']),
            ('sox_f64.wav', 1, 22050, ['-e', 'float', '-b', '64']),
            ('sox_alaw.wav', 1, 8000, ['-e', 'a-law']),
            ('sox_ulaw.wav', 2, 8000, ['-e', 'u-law']),
            ('sox_quad.wav', 4, 48000, ['-b', '16']),          # extensible, mask 0x33
            ('sox_wavpcm_s24.wav', 2, 48000, ['-t', 'wavpcm', '-b', '24'])):  # format 1, 24 bits
        sox(name, ch, rate, *enc)
        good.append(name)
    for name, ch, rate, enc in (
            ('sox_ima_adpcm.wav', 1, 8000, ['-e', 'ima-adpcm']),
            ('sox_ms_adpcm.wav', 1, 8000, ['-e', 'ms-adpcm']),
            ('sox_gsm.wav', 1, 8000, ['-e', 'gsm-full-rate'])):
        sox(name, ch, rate, *enc, samples=tone(ch, 2000, rate))
        bad.append(name)

    for name, ch, rate, opts, layout in (
            ('ffmpeg_u8.wav', 2, 22050, ['-c:a', 'pcm_u8'], None),
            ('ffmpeg_s24.wav', 2, 44100, ['-c:a', 'pcm_s24le'], None),
            ('ffmpeg_s32.wav', 1, 48000, ['-c:a', 'pcm_s32le'], None),
            ('ffmpeg_f32.wav', 2, 48000, ['-c:a', 'pcm_f32le'], None),
            ('ffmpeg_f64.wav', 2, 96000, ['-c:a', 'pcm_f64le'], None),
            ('ffmpeg_alaw.wav', 2, 8000, ['-c:a', 'pcm_alaw'], None),
            ('ffmpeg_mulaw.wav', 1, 8000, ['-c:a', 'pcm_mulaw'], None),
            ('ffmpeg_bext_peak.wav', 2, 44100, ['-write_bext', '1', '-write_peak', 'on',
                                                '-metadata', 'title=tone'], None),
            ('ffmpeg_rf64.wav', 2, 44100, ['-rf64', 'always'], None),
            ('ffmpeg_mono_fc.wav', 1, 16000, [], 'mono'),
            ('ffmpeg_3ch.wav', 3, 48000, [], '3.0'),
            ('ffmpeg_5_1.wav', 6, 48000, [], '5.1'),
            ('ffmpeg_5_1_side_f32.wav', 6, 48000, ['-c:a', 'pcm_f32le'], '5.1(side)'),
            ('ffmpeg_7_1.wav', 8, 44100, [], '7.1')):
        ffmpeg(name, ch, rate, *opts, layout=layout)
        good.append(name)
    ffmpeg_pipe('ffmpeg_pipe.wav', 2, 44100)
    ffmpeg_pipe('ffmpeg_pipe_s24.wav', 1, 32000, '-c:a', 'pcm_s24le')
    good += ['ffmpeg_pipe.wav', 'ffmpeg_pipe_s24.wav']
    for name, ch, rate, opts in (
            ('ffmpeg_ima_adpcm.wav', 2, 22050, ['-c:a', 'adpcm_ima_wav']),
            ('ffmpeg_ms_adpcm.wav', 1, 22050, ['-c:a', 'adpcm_ms'])):
        data = raw16(tone(ch, 2000, rate))
        run(['ffmpeg', '-v', 'error', '-y', '-f', 's16le', '-ar', str(rate), '-ac', str(ch), '-i',
             '-', '-bitexact', *opts, name], data)
        bad.append(name)

    # espeak-ng to a file, and to a pipe (it leaves 0x7FFFF000 in both sizes).
    run(['espeak-ng', '-s', '450', '-w', 'espeak_file.wav', 'a'])
    open('espeak_pipe.wav', 'wb').write(
        subprocess.run(['espeak-ng', '-s', '450', '--stdout', 'a'], check=True,
                       stdout=subprocess.PIPE).stdout)
    good += ['espeak_file.wav', 'espeak_pipe.wav']

    made = hand_made()
    good += [n for n in made if n not in ('rifx.wav',)]
    bad.append('rifx.wav')

    # Ogg Vorbis through oggenc (fixed serial numbers, so that the files come out the same each
    # time); the chained files are two files one after the other.
    for serial, (name, ch, rate, frames, extra) in enumerate((
            ('oggenc_mono_8000.ogg', 1, 8000, 1600, []),
            ('oggenc_stereo_44100.ogg', 2, 44100, 4410, []),
            ('oggenc_stereo_96000.ogg', 2, 96000, 4800, []),
            ('oggenc_short.ogg', 1, 22050, 10, []),
            ('oggenc_5_1.ogg', 6, 48000, 2400, []),
            ('oggenc_cover.ogg', 2, 32000, 1600,
             ['-c', 'METADATA_BLOCK_PICTURE=' + cover_art(), '-c', 'TITLE=tone',
              '-c', 'LOOPSTART=100']),
            ('chain_first.ogg', 1, 8000, 1600, []))):
        wav = name + '.source.wav'
        sox(wav, ch, rate, '-b', '16', samples=tone(ch, frames, rate))
        run(['oggenc', '-Q', '-q', '2', '-s', str(serial + 1), *extra, '-o', name, wav])
        subprocess.run(['rm', wav], check=True)
        good.append(name)
    good.remove('chain_first.ogg')
    open('oggenc_chained.ogg', 'wb').write(open('oggenc_mono_8000.ogg', 'rb').read() +
                                           open('chain_first.ogg', 'rb').read())
    good.append('oggenc_chained.ogg')
    sox('chain_second.wav', 2, 8000, '-b', '16', samples=tone(2, 800, 8000))
    run(['oggenc', '-Q', '-q', '2', '-s', '99', '-o', 'chain_second.ogg', 'chain_second.wav'])
    open('oggenc_chained_mixed.ogg', 'wb').write(open('oggenc_mono_8000.ogg', 'rb').read() +
                                                  open('chain_second.ogg', 'rb').read())
    subprocess.run(['rm', 'chain_first.ogg', 'chain_second.wav', 'chain_second.ogg'], check=True)
    bad.append('oggenc_chained_mixed.ogg')

    for name in good:
        rate, channels = probe(name)
        ref = reference(name, channels)
        if name == 'oggenc_chained.ogg':  # sox stops after the first stream
            ref *= 2
        out_channels = min(channels, 2)
        frames = len(ref) // out_channels
        first = ', '.join(str(v) for v in ref[:20])
        print('    {"%s", %d, %d, %d, {%s}},' % (name, rate, out_channels, frames, first))
    print('  bad:', ' '.join(bad), file=sys.stderr)


if __name__ == '__main__':
    main()
