#include "movie/movie_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace movietest {
namespace {

struct Encoder {
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  ~Encoder() { avcodec_free_context(&codec); }
};

bool fail(const char* what) {
  std::fprintf(stderr, "test movie: %s\n", what);
  return false;
}

// Sends FRAME (null: flush) and writes every packet that comes out.
bool drain(AVFormatContext* out, Encoder& e, const AVFrame* frame) {
  if (avcodec_send_frame(e.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  int rc;
  while ((rc = avcodec_receive_packet(e.codec, packet)) == 0) {
    av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    if (av_interleaved_write_frame(out, packet) < 0) rc = AVERROR_EXTERNAL;
    if (rc < 0) break;
  }
  av_packet_free(&packet);
  return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

bool open_video(AVFormatContext* out, Encoder& e, const MovieSpec& s) {
  const AVCodec* codec = avcodec_find_encoder_by_name(s.codec.c_str());
  if (!codec) return fail("no video encoder");
  e.stream = avformat_new_stream(out, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  e.codec->width = s.width;
  e.codec->height = s.height;
  e.codec->time_base = AVRational{1, s.fps};
  e.codec->framerate = AVRational{s.fps, 1};
  e.codec->pix_fmt = s.codec == "rawvideo" ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_YUV420P;
  e.codec->gop_size = 1;  // every picture whole: flat greys come back nearly exact
  e.codec->max_b_frames = 0;
  e.codec->flags |= AV_CODEC_FLAG_QSCALE;
  e.codec->global_quality = FF_QP2LAMBDA * 2;
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, codec, nullptr) < 0) return fail("cannot open the video encoder");
  e.stream->time_base = e.codec->time_base;
  return avcodec_parameters_from_context(e.stream->codecpar, e.codec) >= 0;
}

bool open_audio(AVFormatContext* out, Encoder& e) {
  const AVCodec* codec = avcodec_find_encoder_by_name("mp2");
  if (!codec) return fail("no audio encoder");
  e.stream = avformat_new_stream(out, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  e.codec->sample_rate = 48000;
  e.codec->sample_fmt = AV_SAMPLE_FMT_S16;
  e.codec->bit_rate = 128000;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&e.codec->ch_layout, &stereo);
  e.codec->time_base = AVRational{1, 48000};
  if (avcodec_open2(e.codec, codec, nullptr) < 0) return fail("cannot open the audio encoder");
  e.stream->time_base = e.codec->time_base;
  return avcodec_parameters_from_context(e.stream->codecpar, e.codec) >= 0;
}

void fill_picture(AVFrame* f, int grey) {
  for (int y = 0; y < f->height; ++y) std::memset(f->data[0] + y * f->linesize[0], grey, f->width);
  if (f->format != AV_PIX_FMT_YUV420P) return;
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < (f->height + 1) / 2; ++y) std::memset(f->data[p] + y * f->linesize[p], 128, (f->width + 1) / 2);
}

bool write_video(AVFormatContext* out, Encoder& e, const MovieSpec& s) {
  AVFrame* f = av_frame_alloc();
  f->format = e.codec->pix_fmt;
  f->width = s.width;
  f->height = s.height;
  bool ok = av_frame_get_buffer(f, 0) >= 0;
  for (int k = 0; ok && k < s.frames; ++k) {
    ok = av_frame_make_writable(f) >= 0;
    fill_picture(f, GreyOf(k));
    f->pts = k;
    ok = ok && drain(out, e, f);
  }
  av_frame_free(&f);
  return ok && drain(out, e, nullptr);
}

bool write_audio(AVFormatContext* out, Encoder& e, const MovieSpec& s) {
  const int total = 48000 * s.frames / s.fps;
  const int chunk = e.codec->frame_size;
  AVFrame* f = av_frame_alloc();
  f->format = AV_SAMPLE_FMT_S16;
  f->nb_samples = chunk;
  f->sample_rate = 48000;
  av_channel_layout_copy(&f->ch_layout, &e.codec->ch_layout);
  bool ok = av_frame_get_buffer(f, 0) >= 0;
  for (int at = 0; ok && at < total; at += chunk) {
    ok = av_frame_make_writable(f) >= 0;
    int16_t* samples = reinterpret_cast<int16_t*>(f->data[0]);
    for (int i = 0; i < chunk; ++i) {
      const int16_t v = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440.0 * (at + i) / 48000)));
      samples[2 * i] = samples[2 * i + 1] = v;
    }
    f->pts = at;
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
  bool ok = open_video(out, video, spec) && (!spec.sound || open_audio(out, audio));
  ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(out, nullptr) >= 0;
  ok = ok && write_video(out, video, spec) && (!spec.sound || write_audio(out, audio, spec));
  ok = ok && av_write_trailer(out) >= 0;
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok || fail("cannot write");
}

}  // namespace movietest
