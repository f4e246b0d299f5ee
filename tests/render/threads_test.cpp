// Sprite calls from a second thread while the frame composes: the store stays consistent.
#include <atomic>
#include <thread>

#include "render_support.h"

using namespace render_test;

namespace {

class ThreadsTest : public RenderTest {};

TEST_F(ThreadsTest, WorkThreadSpritesWhileComposing) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    std::vector<KuvHandle> mine;
    for (int i = 0; i < 400; ++i) {
      KuvHandle s = KuvSpriteCreate(0, 8, 8, i % 7);
      KuvSpritePaint(s, nullptr, 0x80FF00FF);
      KuvSpriteSetPos(s, static_cast<float>(i % 30), static_cast<float>(i % 20), 0);
      KuvSpriteViewCtrl(s, 1);
      mine.push_back(s);
      if (mine.size() > 20) {
        KuvSpriteRelease(0, mine.front());
        mine.erase(mine.begin());
      }
    }
    for (KuvHandle s : mine) KuvSpriteRelease(0, s);
    stop = true;
  });
  int frames = 0;
  while (!stop || frames < 10) {
    kuv::Framebuffer f = kuv::render_compose();
    ASSERT_NE(f.pixels, nullptr);
    ++frames;
  }
  worker.join();
  EXPECT_EQ(pixel(5, 5), 0xFF000000u);  // every sprite of the worker is gone
}

}  // namespace
