// The message-posting commands of group 0x12 that this runtime does not offer: each logs that
// it is not supported and returns 0, so the run loop adds its internal-error line.
#include "core/context.h"
#include "platform/log.h"
#include "script/command.h"

namespace {

int NotSupported(AdvContext* c, const char* name, int values, bool has_result, int32_t result) {
  AdvArgs args(c);
  for (int i = 0; i < values; ++i) args.Int();
  if (has_result) AdvSetResult(c, result);
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s : NOT SUPPORT", name);
  return 0;
}

int IsTweet(AdvContext* c) { return NotSupported(c, "is_tweet", 0, true, 0); }
int Twitter(AdvContext* c) { return NotSupported(c, "twitter", 2, false, 0); }
int ResultTweet(AdvContext* c) { return NotSupported(c, "result_tweet", 0, true, -1); }
int GetTweetKey(AdvContext* c) { return NotSupported(c, "get_tweet_key", 2, false, 0); }
int SetTweetKey(AdvContext* c) { return NotSupported(c, "set_tweet_key", 2, false, 0); }
int TweetAuthorize(AdvContext* c) { return NotSupported(c, "tweet_authorize", 0, false, 0); }

const AdvCommandEntry kCommands[] = {
    {0x120029, "is_tweet", IsTweet},
    {0x12002a, "twitter", Twitter},
    {0x12004a, "result_tweet", ResultTweet},
    {0x12004b, "get_tweet_key", GetTweetKey},
    {0x12004c, "set_tweet_key", SetTweetKey},
    {0x12004e, "tweet_authorize", TweetAuthorize},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
