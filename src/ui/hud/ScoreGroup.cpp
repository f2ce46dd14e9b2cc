/*
 * Keeps the score display in step with the run's events. Awake finds the child texts and groups,
 * remembers how they were laid out, subscribes and calls Reset, which also runs on each Init
 * event. A score event only stores the number and raises scoreChanged; the next Update writes it
 * and restarts the pop, so several changes in one frame are drawn once. ShowVerbalReward sets the
 * text, the popup and an end time, and Update hides them when that time comes or play stops.
 */
#include "src/ui/hud/ScoreGroup.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/gameplay/GameManager.h"
#include "src/progression/ScoreManager.h"
#include "src/ui/framework/Ui.h"
#include "src/ui/hud/UiLookup.h"
#include "src/ui/hud/UiTweens.h"

namespace blockfall {
namespace {

// Indexed by tier - 1, like VERBAL_REWARD_POINTS and lastVerbalRewardTextIndex.
constexpr float TIER_SCALES[] = {ScoreGroup::VERBAL_REWARD_SCALE_TIER_1, ScoreGroup::VERBAL_REWARD_SCALE_TIER_2,
                                 ScoreGroup::VERBAL_REWARD_SCALE_TIER_3};

// False without a GameManager too, so a reward shown then is hidden by the next Update.
bool IsLevelPlaying() {
    return GameManager::instance && GameManager::instance->GetState() == GameManager::State::PLAYING;
}

// Score changes count only while the level can still change them on screen: before the first
// touch and while playing.
bool AcceptsScoreChanges() {
    // With no level to ask, every change is accepted.
    if (!GameManager::instance) return true;
    const GameManager::State state = GameManager::instance->GetState();
    return state != GameManager::State::WON && state != GameManager::State::FAILED &&
           state != GameManager::State::PAUSED;
}

}  // namespace

// Real time, so a reward ends on schedule even when game time is slowed or stopped.
float ScoreGroup::Now() const { return static_cast<float>(GetWorld().GetTime().realtimeSinceStartup); }

// Loads on first use, so a configuration assigned before that is kept. The reference points into
// the member and must not be held across a reassignment of it.
const VerbalRewardConfig& ScoreGroup::VerbalRewards() {
    if (!verbalRewardConfig) verbalRewardConfig = VerbalRewardConfig::LoadShipped();
    return *verbalRewardConfig;
}

void ScoreGroup::Awake() {
    // Reads the file here, so the first reward in a level does not have to.
    VerbalRewards();
    const engine::SceneObject& root = GetSceneObject();
    scoreText = UiLookup::Find<engine::Text>(root, "Text");
    // Every pop returns to this scale, so it has to be taken before one can run.
    if (engine::Text* text = scoreText.Get()) initialScale = text->GetTransform().GetLocalScale();
    verbalReward = UiLookup::Find<engine::Text>(root, "VerbalReward");
    if (engine::Text* text = verbalReward.Get()) {
        defaultVerbalRewardColor = text->color;
        initialVerbalRewardFontSize = text->fontSize;
    }
    if (engine::SceneObject* highscoreObject = UiLookup::FindObject(root, "HighscoreGroup"))
        highscoreGroup = highscoreObject->GetComponent<engine::CanvasGroup>();
    if (engine::SceneObject* added = UiLookup::FindObject(root, "AddedScore")) {
        specialAddedScoreGroup = added->GetComponent<engine::CanvasGroup>();
        if (auto* rect = added->GetComponent<engine::RectTransform>()) initialSpecialAddedScorePosition = rect->anchoredPosition;
        if (engine::Text* text = UiLookup::Find<engine::Text>(*added, "Score"))
            initialSpecialAddedScoreFontSize = text->fontSize;
    }
    // The flag keeps a repeated Awake from subscribing twice. It stays false while there is no
    // EventManager, so a later Awake could still subscribe.
    if (!listenersInitialized && EventManager::instance) {
        listenersInitialized = true;
        EventManager& events = *EventManager::instance;
        events.AddListener<Events::Core::Init>(this, std::function<void()>([this] { Reset(); }));
        events.AddListener<Events::Progression::Start>(this, std::function<void()>([this] { OnStart(); }));
        events.AddListener<Events::Progression::ScoreChanged>(
            this, [this](const Events::Progression::ScoreChanged& changed) { OnScoreChanged(changed.score); });
    }
    // Sets up the display at once, without waiting for an Init event.
    Reset();
}

// The static empty string gives the returned reference something to refer to when the text object
// is missing.
const std::string& ScoreGroup::GetVerbalRewardText() const {
    static const std::string none;
    return verbalReward.IsValid() ? verbalReward->text : none;
}

void ScoreGroup::Reset() {
    score = ScoreManager::instance ? ScoreManager::instance->GetScore() : 0;
    highscore = ScoreManager::instance ? ScoreManager::instance->GetHighscore() : 0;
    scoreChanged = false;
    // A pop still running would keep writing its own scale over the one restored below.
    GetWorld().Tweens().Kill(scaleTweener);
    if (engine::Text* text = scoreText.Get()) {
        text->text = std::to_string(score);
        text->GetTransform().SetLocalScale(initialScale);
    }
    if (engine::CanvasGroup* group = highscoreGroup.Get()) {
        // A high score of 0 means there is none to show, so the group is made transparent.
        group->alpha = highscore > 0 ? 1.0f : 0.0f;
        UiLookup::SetText(group->GetSceneObject(), "Text", std::to_string(highscore));
    }
    if (engine::Text* text = verbalReward.Get()) text->GetSceneObject().SetActive(false);
    verbalRewardActive = false;
    // lastVerbalRewardTextIndex is left alone, so the first reward after a reset still avoids the
    // text its tier showed last.
    lastVerbalRewardTier = -1;
    bestVerbalTierSeen = 0;
    // The popup object stays active and is hidden through its alpha alone; ShowVerbalReward raises
    // that to 1.
    if (engine::CanvasGroup* group = specialAddedScoreGroup.Get()) {
        group->GetSceneObject().SetActive(true);
        group->alpha = 0.0f;
    }
}

void ScoreGroup::OnStart() {
    if (engine::CanvasGroup* group = highscoreGroup.Get()) UiTweens::FadeTo(*group, 0.0f, HIGHSCORE_FADE_DURATION);
    if (engine::Text* text = scoreText.Get(); text && text->color.a < 1.0f) {
        // The tween writes straight into the text's colour, so the handle has to end it once the
        // text is gone.
        engine::Handle<engine::Text> alive(text);
        GetWorld()
            .Tweens()
            .To(&text->color.a, 1.0f, HIGHSCORE_FADE_DURATION)
            .SetEase(engine::Ease::Linear)
            .SetUpdate(true)
            .SetAlive([alive] { return alive.IsValid(); });
    }
}

// Only records the change. One that arrives while the level is won, failed or paused is dropped,
// not kept for later.
void ScoreGroup::OnScoreChanged(int newScore) {
    if (!AcceptsScoreChanges()) return;
    score = newScore;
    scoreChanged = true;
}

// Picks a text, shows it at the tier's size, and raises AddScore for the bonus. Called while a
// reward is showing, it replaces the text and starts the time over.
void ScoreGroup::ShowVerbalReward(int tier) {
    if (tier < 1 || tier > 3) {
        engine::Log::Warning("ScoreGroup: no verbal reward tier " + std::to_string(tier), "ScoreGroup");
        return;
    }
    const size_t slot = static_cast<size_t>(tier - 1);
    const std::vector<std::string>& texts = VerbalRewards().TextsOf(tier);
    const int size = static_cast<int>(texts.size());
    // Drawing from one fewer and stepping over the last index never repeats it, at even odds (a
    // tier of one text can only repeat it).
    const int last = lastVerbalRewardTextIndex[slot] < size ? lastVerbalRewardTextIndex[slot] : -1;
    const bool avoidLast = last >= 0 && size > 1;
    int index = KRandom::Index(avoidLast ? size - 1 : size);
    // With 5 texts and last = 2 the draw is 0 to 3: 0 and 1 stand, while 2 and 3 become 3 and 4.
    if (avoidLast && index >= last) ++index;
    lastVerbalRewardTextIndex[slot] = index;
    lastVerbalRewardTier = tier;
    const float scale = TIER_SCALES[slot];

    if (engine::Text* text = verbalReward.Get()) {
        text->text = size > 0 ? texts[static_cast<size_t>(index)] : std::string();
        // Scaled from the remembered size, not the current one, so repeated rewards do not grow
        // the text.
        text->fontSize = initialVerbalRewardFontSize * scale;
        text->color = defaultVerbalRewardColor;
        text->GetSceneObject().SetActive(true);
        Ui::PlayAppearAnimation(text->GetSceneObject());
    }
    verbalRewardActive = true;
    verbalRewardEndTime = Now() + VERBAL_REWARD_DELAY + VERBAL_REWARD_DURATION;
    if (tier > bestVerbalTierSeen) bestVerbalTierSeen = tier;

    const int points = VERBAL_REWARD_POINTS[slot];
    // The event carries the points before the multiplier, while the popup below multiplies them
    // itself: tier 2 at a multiplier of 3 sends 50 and shows 150.
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::AddScore(points));
    if (engine::CanvasGroup* group = specialAddedScoreGroup.Get()) {
        const engine::SceneObject& added = group->GetSceneObject();
        const int multiplier = ScoreManager::instance ? ScoreManager::instance->GetScoreMultiplier() : 1;
        for (const char* part : {"Score", "PlusSign"})
            if (engine::Text* text = UiLookup::Find<engine::Text>(added, part)) {
                text->color = defaultVerbalRewardColor;
                text->fontSize = initialSpecialAddedScoreFontSize * scale;
            }
        UiLookup::SetText(added, "Score", std::to_string(points * multiplier));
        if (auto* rect = added.GetComponent<engine::RectTransform>()) rect->anchoredPosition = initialSpecialAddedScorePosition;
        // A tween still driving this alpha would overwrite the 1 set next.
        GetWorld().Tweens().Kill(&group->alpha);
        group->alpha = 1.0f;
        Ui::PlayAppearAnimation(group->GetSceneObject());
    }
    // Raised last, so listeners find the text, the popup and the best tier already updated.
    if (EventManager::instance) EventManager::instance->Call(Events::Progression::VerbalRewardGiven(tier));
}

void ScoreGroup::HideVerbalReward() {
    // Cleared first, so Update starts the disappear animations once per reward.
    verbalRewardActive = false;
    if (engine::Text* text = verbalReward.Get()) Ui::PlayDisappearAnimation(text->GetSceneObject());
    if (engine::CanvasGroup* group = specialAddedScoreGroup.Get()) Ui::PlayDisappearAnimation(group->GetSceneObject());
}

void ScoreGroup::Update() {
    if (scoreChanged) {
        scoreChanged = false;
        if (engine::Text* text = scoreText.Get()) {
            text->text = std::to_string(score);
            // Ends a pop still in progress before the enlarged scale is set. The other way round,
            // completing it would put the text back to its normal size.
            GetWorld().Tweens().Complete(scaleTweener);
            text->GetTransform().SetLocalScale(ADD_SCORE_SCALE);
            scaleTweener = UiTweens::ScaleTo(text->GetSceneObject(), initialScale, ADD_SCORE_POP_DURATION);
        }
    }
    if (verbalRewardActive && (Now() >= verbalRewardEndTime || !IsLevelPlaying())) HideVerbalReward();
}

}  // namespace blockfall
