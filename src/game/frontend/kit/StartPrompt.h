#pragma once
// The start prompt every attract page, high-score table and the attract
// race's HUD carry: the blinking START picture, JOINNOW while another linked
// cabinet can be joined, the countdown digits and, in tournament play, the
// blinking word TOURNAMENT. It is built as a chain of its own and appended to
// the page's chain, so removing the page removes the prompt.
//
// Kept from the arcade: the START picture's place is set once by the mode in
// its user word (1: the tables' lower right, else the lower centre).

#include "game/frontend/kit/BlitChains.h"
#include "scene/Blits.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace cvn {

inline constexpr std::uint8_t kPromptPageMode = 0;
inline constexpr std::uint8_t kPromptTableMode = 1;

// The Japanese pictures that stand for START and JOINNOW.
inline constexpr const char* kStartTexture = "START";
inline constexpr std::string_view kJapaneseStartTexture = "JPRESSSELECT";
inline constexpr std::string_view kJapaneseJoinTexture = "JJOINNOW";

// The prompt's pictures.
[[nodiscard]] std::vector<BlitDescriptor> PromptLayout();

// The head of the last prompt built.
extern std::shared_ptr<Blit> gStartPromptChain;

void ShowStartPrompt(std::shared_ptr<Blit>& page, std::uint8_t mode, bool reset_text);
// No prompt built (for tests).
void ResetStartPrompt();

class StartBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

class JoinBlitAnimation : public BlitAnimation
{
public:
    bool Animate(Blit& blit) override;
};

} // namespace cvn
