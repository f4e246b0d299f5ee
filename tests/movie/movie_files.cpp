/*
 * Turns a MovieSpec into a movie file with the FFmpeg libraries. WriteMovie allocates the
 * container, opens an encoder for each wanted stream and writes the header; then write_video and
 * write_audio make raw frames and hand them to drain, which encodes them and passes the packets to
 * the muxer. The streams must exist before the header is written, and each encoder is flushed with
 * a null frame before the trailer. Pictures go out before any sound, so putting the two streams in
 * time order is left to av_interleaved_write_frame.
 */
#include "movie/movie_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace movietest {
namespace {

// Owns the codec context only; the stream belongs to the container and is freed with it.
struct Encoder {
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  // Counted in the codec's time base: 1 is one picture at a fixed rate. At 0 (sound, variable
  // rate) drain leaves such a packet's duration at zero.
  int64_t packet_ticks = 0;  // the length of a video packet that comes without one
  ~Encoder() { avcodec_free_context(&codec); }
};

bool fail(const char* what) {
  std::fprintf(stderr, "test movie: %s\n", what);
  return false;
}

// Sends FRAME (null: flush) and writes every packet that comes out.
bool drain(AVFormatContext* out, Encoder& e, const AVFrame* frame) {
  // After a null frame the encoder gives out the pictures it held back for B-frames and takes no
  // more input.
  if (avcodec_send_frame(e.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  int rc;
  // One frame may yield no packet or several, so this reads until the encoder wants input (EAGAIN)
  // or is finished (EOF).
  while ((rc = avcodec_receive_packet(e.codec, packet)) == 0) {
    if (packet->duration <= 0) packet->duration = e.packet_ticks;  // as tools write it
    // Writing the header may have changed the stream's time base. A duration of one 1/30 s tick
    // becomes 3000 in a base of 1/90000, so the duration has to be filled in before this call.
    av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    if (av_interleaved_write_frame(out, packet) < 0) rc = AVERROR_EXTERNAL;
    if (rc < 0) break;
  }
  av_packet_free(&packet);
  return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

AVPixelFormat pixel_format(const MovieSpec& s) {
  if (!s.pixel_format.empty()) return av_get_pix_fmt(s.pixel_format.c_str());
  return s.codec == "rawvideo" ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_YUV420P;
}

// Opens a video encoder of W x H into STREAM (made when null).
bool open_video(AVFormatContext* out, Encoder& e, const MovieSpec& s, int w, int h, AVStream* stream) {
  const AVCodec* codec = avcodec_find_encoder_by_name(s.codec.c_str());
  if (!codec) return fail("no video encoder");
  e.stream = stream ? stream : avformat_new_stream(out, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  e.codec->width = w;
  e.packet_ticks = s.variable_rate ? 0 : 1;
  e.codec->height = h;
  // The timestamps in write_video rely on this choice: milliseconds at a variable rate, picture
  // numbers at a fixed one.
  e.codec->time_base = s.variable_rate ? AVRational{1, 1000} : AVRational{1, s.fps};
  e.codec->framerate = AVRational{s.fps, 1};
  e.codec->pix_fmt = pixel_format(s);
  e.codec->sample_aspect_ratio = AVRational{s.sar_num, s.sar_den};
  e.codec->gop_size = s.gop;  // 1: every picture whole, so flat greys come back nearly exact
  e.codec->max_b_frames = s.b_frames;
  e.codec->flags |= AV_CODEC_FLAG_QSCALE;
  e.codec->global_quality = FF_QP2LAMBDA * 2;
  e.codec->bit_rate = 2000000;
  // Such containers keep the codec's setup data in their own header. The flag has to be set before
  // avcodec_open2, which produces that data.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_parse_string(&options, s.options.c_str(), "=", ":", 0);
  const int rc = avcodec_open2(e.codec, codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
  // not opening worked.
  av_dict_free(&options);
  if (rc < 0) return fail("cannot open the video encoder");
  // The header already describes this stream from its first encoder, so a second one leaves the
  // stream's fields alone.
  if (stream) return true;
  e.stream->time_base = e.codec->time_base;
  e.stream->sample_aspect_ratio = e.codec->sample_aspect_ratio;
  return avcodec_parameters_from_context(e.stream->codecpar, e.codec) >= 0;
}

bool open_audio(AVFormatContext* out, Encoder& e, const MovieSpec& s) {
  const AVCodec* codec = avcodec_find_encoder_by_name(s.audio_codec.c_str());
  if (!codec) return fail("no audio encoder");
  e.stream = avformat_new_stream(out, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  e.codec->sample_rate = s.audio_rate;
  // fill_tone writes only float or 16-bit samples, packed or planar, so the encoder's first format
  // must be one of these.
  e.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  e.codec->bit_rate = s.audio_channels * 64000;
  av_channel_layout_default(&e.codec->ch_layout, s.audio_channels);
  e.codec->time_base = AVRational{1, s.audio_rate};
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, codec, nullptr) < 0) return fail("cannot open the audio encoder");
  e.stream->time_base = e.codec->time_base;
  return avcodec_parameters_from_context(e.stream->codecpar, e.codec) >= 0;
}

// Picture K: luma of GreyOf(K) in video range (the RGB grey in full range), chroma neutral.
void fill_picture(AVFrame* f, int k, bool full) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  // Deeper formats scale the 8-bit level up: with 10 bits the shift is 2, so luma 38 is stored as
  // 152 and neutral chroma as 512.
  const int shift = d->comp[0].depth - 8;
  const bool wide = d->comp[0].step > 1;
  const int luma = full ? RgbGreyOf(k) : GreyOf(k);
  for (int p = 0; p < (d->nb_components > 1 ? 3 : 1); ++p) {
    const int value = (p == 0 ? luma : 128) << shift;
    // Rounded up, so an odd width keeps its last column: 161 pixels with halved chroma need 81
    // samples.
    const int w = p == 0 ? f->width : AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
    const int h = p == 0 ? f->height : AV_CEIL_RSHIFT(f->height, d->log2_chroma_h);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = f->data[p] + y * f->linesize[p];
      if (!wide) std::memset(row, value, w);
      for (int x = 0; wide && x < w; ++x) reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
    }
  }
}

AVFrame* new_picture(const AVCodecContext* c) {
  AVFrame* f = av_frame_alloc();
  f->format = c->pix_fmt;
  f->width = c->width;
  f->height = c->height;
  // av_frame_free also nulls f, so the caller sees a failure as a null return.
  if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
  return f;
}

bool write_video(AVFormatContext* out, Encoder& first, const MovieSpec& s) {
  Encoder second;
  Encoder* e = &first;
  AVFrame* f = new_picture(e->codec);
  bool ok = f != nullptr;
  for (int k = 0; ok && k < s.frames; ++k) {
    if (k == s.resize_at) {  // a second encoder of the other size goes on in the same stream
      // The old encoder is flushed first, so its held-back pictures come before those of the new
      // size.
      ok = drain(out, *e, nullptr) && open_video(out, second, s, s.resize_width, s.resize_height, e->stream);
      if (!ok) break;
      e = &second;
      av_frame_free(&f);
      f = new_picture(e->codec);
      if (!(ok = f != nullptr)) break;
    }
    // The encoder may still hold a reference to the last picture's buffer; this gives f a buffer
    // of its own before it is overwritten.
    ok = av_frame_make_writable(f) >= 0;
    fill_picture(f, k, e->codec->color_range == AVCOL_RANGE_JPEG || e->codec->pix_fmt == AV_PIX_FMT_YUVJ420P);
    // At 30 pictures a second a start of 400 ms is 12 ticks, so picture k gets 12 + k.
    f->pts = s.variable_rate ? s.start_ms + PictureMs(s, k) : av_rescale(s.start_ms, s.fps, 1000) + k;
    ok = ok && drain(out, *e, f);
  }
  av_frame_free(&f);
  return ok && drain(out, *e, nullptr);
}

// The tone in the encoder's sample format, on every channel.
void fill_tone(AVFrame* f, int at) {
  const int channels = f->ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
  const bool floats = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(f->format)) == AV_SAMPLE_FMT_FLT;
  for (int i = 0; i < f->nb_samples; ++i) {
    // The phase comes from the sample's position in the whole sound, so the tone runs on smoothly
    // from one frame to the next.
    const double v = kToneLevel * std::sin(2 * M_PI * 440.0 * (at + i) / f->sample_rate);
    for (int c = 0; c < channels; ++c) {
      // For sample 3 of the second of two channels this is slot 3 of plane 1 when planar, slot 7
      // of plane 0 when packed.
      const size_t slot = planar ? static_cast<size_t>(i) : static_cast<size_t>(i) * channels + c;
      uint8_t* plane = f->extended_data[planar ? c : 0];
      if (floats) reinterpret_cast<float*>(plane)[slot] = static_cast<float>(v / 32768);
      else reinterpret_cast<int16_t*>(plane)[slot] = static_cast<int16_t>(std::lround(v));
    }
  }
}

bool write_audio(AVFormatContext* out, Encoder& e, const MovieSpec& s) {
  const int rate = s.audio_rate;
  // As long as the pictures: 10 of them at 30 a second and 48000 Hz give 16000 samples.
  const int total = static_cast<int>(int64_t{rate} * s.frames / s.fps);
  const int chunk = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
  AVFrame* f = av_frame_alloc();
  f->format = e.codec->sample_fmt;
  f->nb_samples = chunk;
  f->sample_rate = rate;
  av_channel_layout_copy(&f->ch_layout, &e.codec->ch_layout);
  bool ok = av_frame_get_buffer(f, 0) >= 0;
  const int64_t start = av_rescale(s.start_ms + s.sound_delay_ms, rate, 1000);
  // Other encoders get a full last frame, so the sound may run slightly over: 16000 samples in
  // frames of 1152 become 14 frames, 16128 samples.
  const bool any_size = e.codec->frame_size == 0 || (e.codec->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  for (int at = 0; ok && at < total; at += chunk) {
    ok = av_frame_make_writable(f) >= 0;
    if (any_size) f->nb_samples = std::min(chunk, total - at);
    fill_tone(f, at);
    f->pts = start + at;
    ok = ok && drain(out, e, f);
  }
  av_frame_free(&f);
  return ok && drain(out, e, nullptr);
}

}  // namespace

bool WriteMovie(const std::filesystem::path& path, const MovieSpec& spec) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, spec.format.c_str(), path.c_str()) < 0 || !out)
    return fail("no container");
  Encoder video, audio;
  bool ok = (!spec.video || open_video(out, video, spec, spec.width, spec.height, nullptr)) &&
            (!spec.sound || open_audio(out, audio, spec));
  ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(out, nullptr) >= 0;
  ok = ok && (!spec.video || write_video(out, video, spec)) && (!spec.sound || write_audio(out, audio, spec));
  ok = ok && av_write_trailer(out) >= 0;
  // Failures come through here too. Freeing the context does not close the file, so that is done
  // first; pb is null if it was never opened.
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok || fail("cannot write");
}

}  // namespace movietest
