#pragma once
// The screens object in the game: its set-up at start-up, the level screen's
// HUD, the card over the board and the messages the game gives the board. It
// owns the card's state: whether it shows, and its title.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/SharedPtr.h"
#include "screens/ScreenIds.h"

class CGameChallenges;
class CGameFlow;
class CGameLoader;
class CUxWindow;
struct CGameResources;

class CGameScreens {
public:
    // The board's message colours (ARGB) and letter height.
    static constexpr uint32_t kMsgGold = 0xFFFFD24Au;
    static constexpr uint32_t kMsgRed = 0xFFFF3C28u;
    static constexpr uint32_t kMsgGreen = 0xFF6CFF5Au;
    static constexpr uint32_t kMsgOrange = 0xFFFF9A2Eu;
    static constexpr uint32_t kMsgSky = 0xFF8FD8FFu;
    static constexpr float kMsgScale = 54.0f;
    // The largest letters a message is asked for in ("TIME IS UP!").
    static constexpr float kMsgScaleLargest = 60.0f;
    // The game's resources: it makes their screens object at Init and reads
    // the board, the layers and the screens from them. The challenges and
    // the flow whose clocks and lives the HUD shows, the loader that keeps
    // the error list, and the game's clock the messages are timed on.
    CGameScreens(CGameResources& res, CGameChallenges& challenges, CGameLoader& loader,
                 CGameFlow& flow, const float& clock);
    CGameScreens(const CGameScreens&) = delete;
    CGameScreens& operator=(const CGameScreens&) = delete;

    // Init: the screens object with its forms, drawn by the renderer. 1 on
    // success; 0 with "Unable to create forms" in the error list.
    int32_t CreateScreens();
    // Init, once the bonuses exist: the adviser's counter on the level
    // screen, the sound bank and the screens' textures.
    void AttachScreens();
    // The level screen's HUD follows the game: score, time dial, lives.
    void RefreshHud();
    // Shows the HUD with the level's figures set at once (level start).
    void ShowLevelHud(bool shown);
    // The card over the board (the level screen's panel): a title and a text.
    void ShowCard(const std::string& title, const std::string& text);
    void HideCard();
    int32_t CardShown() const { return CardOnScreen; }
    const std::string& CardTitle() const { return CardTitleText; }
    // A message of the board, in its turn (the field's message lane), on a
    // plaque when asked. Returns the game-clock time the message will have
    // gone.
    float PopMessage(const std::string& text, float duration, uint32_t colour, float scale,
                     bool plaque = false);
    // A message on screen or waiting for its turn.
    bool MessagesPending() const;
    // Every popup of the board gone, the waiting messages too.
    void ClearPopups();
    // The text of the message on screen (none or one).
    std::vector<std::string> MessageTexts() const;
    // The screen of a bonus level kind (Memory, Arcade, Thimbles, Blinker);
    // none for another kind.
    static std::optional<EScreen> BonusScreen(int32_t kind);

private:
    CGameResources& Res;
    CGameChallenges& Challenges;
    CGameLoader& Loader;
    CGameFlow& Flow;
    const float& Clock;
    int32_t CardOnScreen = 0;
    std::string CardTitleText;
};
