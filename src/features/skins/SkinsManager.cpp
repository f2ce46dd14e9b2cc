/*
 * Keeps each pack's skins, worn index and challenges in memory and mirrors them to skins.bin.
 * Awake reads the catalogue, and Init, run from the loading queue or straight from Start, builds
 * default states and challenges before Load lays the stored records over them. Until Init has run,
 * Load and Save do nothing. A purchase spends gems through an event and then advances a skin's
 * challenge, whose completion comes back through UnlockSkin, while the console commands set the
 * flags directly. Menu pages, prices and badge counts are worked out from this state on request
 * and never stored.
 */
#include "src/features/skins/SkinsManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "src/core/EventManager.h"
#include "src/core/KRandom.h"
#include "src/core/MessageManager.h"
#include "src/core/ResourceManager.h"
#include "src/core/Singleton.h"
#include "src/devtools/DebugConsole.h"
#include "src/features/skins/SkinLooks.h"
#include "src/features/skins/SkinsMenu.h"
#include "src/persistence/GameSave.h"
#include "src/progression/GemManager.h"
#include "src/services/analytics/Analytics.h"

namespace blockfall {
namespace {

constexpr const char* LOG_TAG = "SkinsManager";

// Reads `count` records while the data lasts: a damaged count never reads past the end. A record
// cut short ends the reading; `keepPartial` keeps what it held (a pack with the skins read so far).
template <class Record, class ReadOne>
std::vector<Record> ReadRecords(GameSave& save, int count, ReadOne readOne, bool keepPartial = false) {
    // With a count of 5 and data for 3 records, the loop stops after 3 and the shortfall is
    // reported below. A zero or negative count reads nothing and is not taken as damage.
    std::vector<Record> records;
    for (int i = 0; i < count && save.RemainingBytes() > 0; ++i) {
        // Errors pile up in the save across records, so this one is judged by whether the list
        // grew while it was read, not by whether the list is empty. Errors raised by a pack's
        // nested skins therefore count against the pack too.
        const size_t errors = save.GetReadErrors().size();
        Record record = readOne();
        const bool damaged = save.GetReadErrors().size() != errors;
        if (!damaged || keepPartial) records.push_back(std::move(record));
        // After a failed read the position in the data no longer matches the record layout, so
        // anything read further would be noise.
        if (damaged) break;
    }
    // A count the data cannot hold is damage too: the file then gives way to a good backup.
    if (records.size() < static_cast<size_t>(std::max(count, 0)) && save.GetReadErrors().empty())
        save.ReportDamage("skins.bin lists " + std::to_string(count) + " records but holds " +
                          std::to_string(records.size()));
    return records;
}

// The fields must be read in the order SaveData::Write puts them out, as the format carries no
// field names. Both layouts share this skin list. A skin cut short is dropped rather than kept
// half filled, since a guessed lock flag could change what the player owns.
std::vector<SkinsManager::SaveData::Skin> ReadSkins(GameSave& save) {
    const int count = save.ReadInt(0);
    return ReadRecords<SkinsManager::SaveData::Skin>(save, count, [&save] {
        SkinsManager::SaveData::Skin skin;
        skin.id = save.ReadString("");
        skin.locked = save.ReadBool(false);
        skin.selectedOnce = save.ReadBool(false);
        skin.progress = save.ReadInt(0);
        return skin;
    });
}

}  // namespace

// ---- the save file --------------------------------------------------------------------------------

SkinsManager::SaveData SkinsManager::SaveData::Read(GameSave& save) {
    SaveData data;
    data.version = save.GetVersion();
    // The older layout has neither a pack count nor a pack id: it starts with the worn skin.
    // Exactly one pack is added here even when its skin list is empty, which ToJson relies on when
    // it takes the first entry.
    if (data.version < SAVE_FILE_VERSION_MODULAR_START) {
        Pack pack;
        pack.currentSkin = save.ReadString("");
        pack.skins = ReadSkins(save);
        data.packs.push_back(std::move(pack));
        return data;
    }
    const int count = save.ReadInt(0);
    // The final argument keeps a pack that was cut short, so the skins read before the break are
    // still applied.
    data.packs = ReadRecords<Pack>(save, count, [&save] {
        Pack pack;
        pack.id = save.ReadString("");
        pack.currentSkin = save.ReadString("");
        pack.skins = ReadSkins(save);
        return pack;
    }, true);
    return data;
}

// Puts out the per-pack layout whatever `version` holds. The version number itself is not part of
// this body: Save hands it to GameSave, and Read gets it back from there.
void SkinsManager::SaveData::Write(GameSave& save) const {
    save.WriteInt(static_cast<int>(packs.size()));
    for (const Pack& pack : packs) {
        save.WriteString(pack.id);
        save.WriteString(pack.currentSkin);
        save.WriteInt(static_cast<int>(pack.skins.size()));
        for (const Skin& skin : pack.skins) {
            save.WriteString(skin.id);
            save.WriteBool(skin.locked);
            save.WriteBool(skin.selectedOnce);
            save.WriteInt(skin.progress);
        }
    }
}

// Mirrors the layout the data came from: a list under "packs" for the per-pack version, or one
// flat object marked "legacy" for an older file. The ordered type keeps the keys in the sequence
// they are added.
nlohmann::ordered_json SkinsManager::SaveData::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Pack& pack : packs) {
        nlohmann::ordered_json skins = nlohmann::ordered_json::array();
        for (const Skin& skin : pack.skins)
            skins.push_back({{"id", skin.id},
                             {"locked", skin.locked},
                             {"selectedOnce", skin.selectedOnce},
                             {"progress", skin.progress}});
        nlohmann::ordered_json entry;
        if (version >= SAVE_FILE_VERSION_MODULAR_START) entry["id"] = pack.id;
        entry["currentSkin"] = pack.currentSkin;
        entry["skins"] = std::move(skins);
        list.push_back(std::move(entry));
    }
    // Taking the first entry needs at least one pack, which Read guarantees for every file below
    // the per-pack version.
    if (version < SAVE_FILE_VERSION_MODULAR_START)
        return {{"layout", "legacy"}, {"currentSkin", list[0]["currentSkin"]}, {"skins", list[0]["skins"]}};
    return {{"packs", std::move(list)}};
}

// ---- life --------------------------------------------------------------------------------------------

SkinsManager::~SkinsManager() { Singleton::ClearInstance(this); }

// The catalogue is loaded here and not in Init, so code that runs between the two can still swap
// it with SetConfig.
void SkinsManager::Awake() {
    Singleton::SetInstance(this);
    SkinsNotificationSource::instance = this;
    SetConfig(SkinsConfig::LoadShipped());
}

// Rebuilds the runtime packs from the catalogue but leaves the worn indices, challenges and lock
// defaults alone. Those are made by Init, so a catalogue set after it would not match them.
// Pointers handed out earlier by GetSkin or FindPack become invalid here.
void SkinsManager::SetConfig(const SkinsConfig& value) {
    config = value;
    skinPacks.clear();
    for (const SkinsConfig::SkinPack& source : config.skinPacks) {
        SkinPack pack;
        pack.id = source.id;
        pack.prices = source.prices;
        pack.menuRotation = source.menuRotation;
        pack.menuElementAnimation = source.menuElementAnimation;
        pack.legacySaveFile = source.legacySaveFile;
        for (const SkinsConfig::Skin& skin : source.skins) {
            UnlockableSkin entry;
            entry.id = skin.id;
            entry.skinTemplate = TemplateForLook(skin.look);
            pack.skins.push_back(std::move(entry));
        }
        skinPacks.push_back(std::move(pack));
    }
}

const engine::Template* SkinsManager::TemplateForLook(const std::string& look) {
    // Skins with the same look share one template, and the cache outlives a change of catalogue.
    // An unknown look is cached as null, so it is searched for only once.
    if (auto it = lookTemplates.find(look); it != lookTemplates.end()) return it->second;
    const SkinLook* found = SkinLooks::Find(look);
    const engine::Template* made = found ? &SkinLooks::CreateTemplate(GetWorld(), *found) : nullptr;
    lookTemplates[look] = made;
    return made;
}

void SkinsManager::Start() {
    // The loading step may run after this component is gone, so it holds a handle and checks it
    // instead of capturing `this`.
    engine::Handle<SkinsManager> self(this);
    if (ResourceManager::instance)
        ResourceManager::instance->AddToLoadingQueue([self] {
            if (SkinsManager* manager = self.Get()) manager->Init();
        }, LOADING_STEP);
    else
        Init();
    if (EventManager* events = EventManager::instance) {
        events->AddListener<Events::Core::Init>(this, [this] { PopulateMenu(); });
        events->AddListener<Events::Core::End>(this, [this] { Save(); });
        // Load runs again over the live state when a cloud save arrives. A skin that the new file
        // does not mention keeps the flags it has at that moment.
        events->AddListener<Events::DataStorage::CloudSaveLoaded>(this, [this] { Load(); });
    }
}

void SkinsManager::Init() {
    // A catalogue set in code is checked here; the shipped one was checked when it was read.
    for (const std::string& problem : config.Problems()) engine::Log::Error("Skins configuration: " + problem, LOG_TAG);
    // The order matters: default states first, then the challenges that Apply looks up, then the
    // flag without which Load returns at once, and the files last so that they override the
    // defaults.
    BuildSkinStates();
    BuildChallenges();
    RegisterCommands();
    initialized = true;
    Load();
}

// The first skin of each pack starts owned, worn and already marked as worn, so it never counts as
// new. The others start locked. An empty pack gets index -1, for which GetSkin returns null.
void SkinsManager::BuildSkinStates() {
    currentSkin.clear();
    for (SkinPack& pack : skinPacks) {
        currentSkin[pack.id] = pack.skins.empty() ? -1 : 0;
        for (size_t i = 0; i < pack.skins.size(); ++i) {
            pack.skins[i].locked = i != 0;
            pack.skins[i].selectedOnce = i == 0;
        }
    }
}

void SkinsManager::BuildChallenges() {
    challenges.clear();
    for (const SkinPack& pack : skinPacks)
        for (const UnlockableSkin& skin : pack.skins)
            challenges.push_back(std::make_unique<SampleSkinChallengeBuy>(pack.id, skin.id));
}

// The three small adapters turn a member function into a console callback with no, one or two
// string arguments. Each goes through the handle, so a command typed after the manager is
// destroyed does nothing.
void SkinsManager::RegisterCommands() {
    engine::Handle<SkinsManager> self(this);
    auto none = [self](void (SkinsManager::*call)()) {
        return DebugConsole::NoArgument([self, call] {
            if (SkinsManager* manager = self.Get()) (manager->*call)();
        });
    };
    auto one = [self](void (SkinsManager::*call)(const std::string&)) {
        return DebugConsole::StringArgument([self, call](const std::string& pack) {
            if (SkinsManager* manager = self.Get()) (manager->*call)(pack);
        });
    };
    auto two = [self](void (SkinsManager::*call)(const std::string&, const std::string&)) {
        return DebugConsole::TwoStringArguments([self, call](const std::string& pack, const std::string& id) {
            if (SkinsManager* manager = self.Get()) (manager->*call)(pack, id);
        });
    };
    DebugConsole::AddCommand("unlockall", "Unlocks every skin", none(&SkinsManager::UnlockAllCommand), "skins");
    DebugConsole::AddCommand("unlockpack", "Unlocks every skin in pack", one(&SkinsManager::UnlockPackCommand), "skins");
    DebugConsole::AddCommand("unlock", "Unlocks a skin", two(&SkinsManager::UnlockCommand), "skins");
    DebugConsole::AddCommand("lockall", "Locks every skin", none(&SkinsManager::LockAllCommand), "skins");
    DebugConsole::AddCommand("lockpack", "Locks every skin in pack", one(&SkinsManager::LockPackCommand), "skins");
    DebugConsole::AddCommand("lock", "Locks a skin", two(&SkinsManager::LockCommand), "skins");
}

// ---- loading and saving --------------------------------------------------------------------------

void SkinsManager::Load() {
    if (!initialized) return;
    // Older files go first, so that skins.bin wins wherever both hold a record. When skins.bin is
    // missing, the Save below writes what was just taken from the older files.
    for (SkinPack& pack : skinPacks) ReadLegacyFile(pack);
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        Save();
        return;
    }
    const SaveData data = GameSave::LoadFields(SAVE_FILE_NAME, SaveData::Read);
    // Stored packs are matched by id, so their order in the file does not matter. A pack the
    // catalogue no longer has is skipped, and a catalogue pack absent from the file keeps its
    // current state.
    for (const SaveData::Pack& stored : data.packs)
        if (SkinPack* pack = MutablePack(stored.id)) Apply(*pack, stored);
}

void SkinsManager::ReadLegacyFile(SkinPack& pack) {
    // A pack whose older name equals skins.bin must stop here, because the end of this method
    // deletes the file it has read.
    if (pack.legacySaveFile.empty() || pack.legacySaveFile == SAVE_FILE_NAME || !GameSave::Exists(pack.legacySaveFile))
        return;
    GameSave save(GameSave::Type::READ, -1);
    save.Load(pack.legacySaveFile);
    // The version is known only once the file is loaded, so this check has to follow Load and come
    // before any field is read.
    if (save.GetVersion() >= SAVE_FILE_VERSION_MODULAR_START) return;  // not the older layout: left alone
    engine::Log::Info("Legacy skin save file found. Version: " + std::to_string(save.GetVersion()), LOG_TAG);
    const SaveData data = SaveData::Read(save);
    // The stored pack has no id in this layout. The catalogue pack that names the file decides
    // where the records go.
    if (!data.packs.empty()) Apply(pack, data.packs.front());
    // Read once: skins.bin, read next (or written from this state when missing), keeps it from now on.
    GameSave::Delete(pack.legacySaveFile);
}

void SkinsManager::Apply(SkinPack& pack, const SaveData::Pack& stored) {
    if (pack.skins.empty()) return;
    // A worn id that is empty or no longer in the catalogue falls back to the first skin, so a
    // pack with skins always has one worn.
    const int worn = FindSkinIndex(pack.id, stored.currentSkin);
    currentSkin[pack.id] = worn >= 0 ? worn : 0;
    for (const SaveData::Skin& record : stored.skins) {
        const int index = FindSkinIndex(pack.id, record.id);
        // A record for a skin outside the catalogue is ignored. Since Save writes catalogue skins
        // only, it disappears from the file at the next write.
        if (index < 0) continue;
        UnlockableSkin& skin = pack.skins[static_cast<size_t>(index)];
        skin.locked = record.locked;
        skin.selectedOnce = record.selectedOnce;
        if (SkinChallenge* challenge = FindChallenge(pack.id, skin.id)) {
            // Clearing comes before the stored progress is set, so a challenge left finished by an
            // earlier state can complete again for a skin that is locked now.
            if (skin.locked) challenge->ResetFinished();
            challenge->SetProgress(record.progress);
        }
    }
}

void SkinsManager::Save() const {
    // Without this guard an End event arriving before the loading step would overwrite the
    // player's file with a state that was never loaded.
    if (!initialized) return;
    SaveData data;
    for (const SkinPack& pack : skinPacks) {
        SaveData::Pack stored;
        stored.id = pack.id;
        auto worn = currentSkin.find(pack.id);
        // An index outside the pack leaves the stored id empty, which Apply turns into the first
        // skin on the next load.
        if (worn != currentSkin.end() && worn->second >= 0 && worn->second < static_cast<int>(pack.skins.size()))
            stored.currentSkin = pack.skins[static_cast<size_t>(worn->second)].id;
        for (const UnlockableSkin& skin : pack.skins) {
            // The cast is needed only because FindChallenge is not const; the challenge is just
            // read for its progress.
            const SkinChallenge* challenge = const_cast<SkinsManager*>(this)->FindChallenge(pack.id, skin.id);
            stored.skins.push_back({skin.id, skin.locked, skin.selectedOnce, challenge ? challenge->GetProgress() : 0});
        }
        data.packs.push_back(std::move(stored));
    }
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    data.Write(save);
    save.Save(SAVE_FILE_NAME);
}

// ---- the catalogue ----------------------------------------------------------------------------------

SkinsManager::SkinPack* SkinsManager::MutablePack(const std::string& id) {
    for (SkinPack& pack : skinPacks)
        if (pack.id == id) return &pack;
    return nullptr;
}

const SkinsManager::SkinPack* SkinsManager::FindPack(const std::string& id) const {
    for (const SkinPack& pack : skinPacks)
        if (pack.id == id) return &pack;
    return nullptr;
}

std::string SkinsManager::GetSkinPackId(int index) const {
    if (index < 0 || index >= GetSkinPackCount()) return {};
    return skinPacks[static_cast<size_t>(index)].id;
}

std::array<float, 3> SkinsManager::GetSkinPackMenuRotation(const std::string& id) const {
    const SkinPack* pack = FindPack(id);
    return pack ? pack->menuRotation : std::array<float, 3>{0.0f, 0.0f, 0.0f};
}

SkinsManager::SkinAnimation SkinsManager::GetSkinPackMenuElementAnimation(const std::string& id) const {
    const SkinPack* pack = FindPack(id);
    return pack ? pack->menuElementAnimation : SkinAnimation::NONE;
}

int SkinsManager::GetSkinCount(const std::string& type) const {
    const SkinPack* pack = FindPack(type);
    return pack ? static_cast<int>(pack->skins.size()) : 0;
}

const UnlockableSkin* SkinsManager::GetSkin(const std::string& type, int index) const {
    const SkinPack* pack = FindPack(type);
    if (!pack || index < 0 || index >= static_cast<int>(pack->skins.size())) return nullptr;
    // The pointer leads into the pack's own vector and holds until SetConfig replaces the packs.
    return &pack->skins[static_cast<size_t>(index)];
}

int SkinsManager::FindSkinIndex(const std::string& type, const std::string& id) const {
    const SkinPack* pack = FindPack(type);
    if (!pack) return -1;
    for (size_t i = 0; i < pack->skins.size(); ++i)
        if (pack->skins[i].id == id) return static_cast<int>(i);
    return -1;
}

const UnlockableSkin* SkinsManager::FindSkin(const std::string& type, const std::string& id) const {
    // An unknown id gives index -1, which GetSkin answers with null, so no separate check is
    // needed.
    return GetSkin(type, FindSkinIndex(type, id));
}

SkinChallenge* SkinsManager::FindChallenge(const std::string& skinType, const std::string& skinId) {
    for (const auto& challenge : challenges)
        if (challenge->skinType == skinType && challenge->skinId == skinId) return challenge.get();
    return nullptr;
}

const UnlockableSkin* SkinsManager::GetCurrentSkin(const std::string& type) {
    // Asking about an unknown type adds an entry of -1 to the map, which is why this getter is not
    // const. The answer is then null.
    auto [entry, added] = currentSkin.try_emplace(type, -1);
    return GetSkin(type, entry->second);
}

void SkinsManager::SetCurrentSkin(const std::string& type, const std::string& id) {
    auto [entry, added] = currentSkin.try_emplace(type, -1);
    const int index = FindSkinIndex(type, id);
    // An unknown id or the skin already worn changes nothing: no write and no event.
    if (index < 0 || entry->second == index) return;
    entry->second = index;
    // MutablePack cannot return null here, because a valid index means that FindSkinIndex found
    // the pack.
    UnlockableSkin& skin = MutablePack(type)->skins[static_cast<size_t>(index)];
    skin.selectedOnce = true;
    // The file is written before the event goes out, so listeners run with the new choice already
    // stored.
    Save();
    if (EventManager::instance) EventManager::instance->Call(Events::Skins::SkinChanged(type, &skin));
}

void SkinsManager::UnlockSkin(const std::string& type, const std::string& id) {
    SkinPack* pack = MutablePack(type);
    const int index = FindSkinIndex(type, id);
    if (!pack || index < 0) return;
    UnlockableSkin& skin = pack->skins[static_cast<size_t>(index)];
    // Makes a repeated unlock harmless: a skin already owned keeps its worn mark and raises no
    // second event.
    if (!skin.locked) return;
    skin.locked = false;
    // Owned but never worn is what the badge counts as new; SetCurrentSkin ends that state.
    skin.selectedOnce = false;
    if (EventManager::instance) EventManager::instance->Call(Events::Skins::SkinUnlocked(id));
    Save();
}

// ---- pages, prices and badges ------------------------------------------------------------------------

int SkinsManager::GetSkinPrice(const std::string& pack, int pageIndex) const {
    const SkinPack* found = FindPack(pack);
    if (!found || found->prices.empty()) return NOT_FOR_SALE;
    // Pages past the list use its last price, and negative pages the first. With prices {100,
    // 200}, page 0 costs 100 while pages 1 and 5 both cost 200.
    const int last = static_cast<int>(found->prices.size()) - 1;
    return found->prices[static_cast<size_t>(std::clamp(pageIndex, 0, last))];
}

// Integer division drops an unfinished page: 20 skins give 2 pages, and the last 2 skins belong to
// none.
int SkinsManager::GetPageCount(const std::string& pack) const { return GetSkinCount(pack) / SKINS_PER_PAGE; }

bool SkinsManager::IsChestRoomPage(int pageIndex) const {
    const MessageManager* queries = MessageManager::instance;
    if (!queries) return false;
    // Unanswered queries give 0 and 0, an empty range that no page falls into. A first page of 2
    // with a count of 1 reserves page 2 alone.
    const int first = queries->AskIntIfAnswered("ChestRoomSkinsPageIndex", 0);
    const int count = queries->AskIntIfAnswered("ChestRoomSkinsPageCount", 0);
    return pageIndex >= first && pageIndex < first + count;
}

std::vector<std::string> SkinsManager::GetLockedSkins(const std::string& pack, int pageIndex) const {
    std::vector<std::string> locked;
    const SkinPack* found = FindPack(pack);
    // Checking against the number of full pages keeps the loop inside the vector: page 1 covers
    // skins 9 to 17 and exists only with 18 or more.
    if (!found || pageIndex < 0 || pageIndex >= GetPageCount(pack)) return locked;
    for (int i = pageIndex * SKINS_PER_PAGE; i < (pageIndex + 1) * SKINS_PER_PAGE; ++i)
        if (found->skins[static_cast<size_t>(i)].locked) locked.push_back(found->skins[static_cast<size_t>(i)].id);
    return locked;
}

// With no gem manager the balance is 0, so only a page priced at 0 could be bought.
int SkinsManager::GemBalance() const { return GemManager::instance ? GemManager::instance->GetGemCount() : 0; }

bool SkinsManager::IsPageBuyable(const std::string& pack, int pageIndex) const {
    if (IsChestRoomPage(pageIndex)) return false;
    const int price = GetSkinPrice(pack, pageIndex);
    // The sale test cannot be dropped: NOT_FOR_SALE is -1, which is below any balance and would
    // pass the price comparison.
    return price != NOT_FOR_SALE && price <= GemBalance() && !GetLockedSkins(pack, pageIndex).empty();
}

bool SkinsManager::IsAnySkinBuyable(const std::string& packId) const {
    for (const SkinPack& pack : skinPacks) {
        // An empty id lets every pack through; the badge methods and SetPackOwned treat it the
        // same way.
        if (!packId.empty() && pack.id != packId) continue;
        for (int page = 0; page < GetPageCount(pack.id); ++page)
            if (IsPageBuyable(pack.id, page)) return true;
    }
    return false;
}

int SkinsManager::GetNewUnplayedSkinCount(const std::string& packId) const {
    int count = 0;
    for (const SkinPack& pack : skinPacks) {
        if (!packId.empty() && pack.id != packId) continue;
        // Only what the menu shows: a skin past the last full page could never be worn there.
        const size_t shown = static_cast<size_t>(GetPageCount(pack.id) * SKINS_PER_PAGE);
        for (size_t i = 0; i < shown; ++i) count += pack.skins[i].IsNew();
    }
    return count;
}

int SkinsManager::GetNotificationCount(const std::string& packId) const {
    // Buyable pages add one in total, however many there are: 3 new skins and 4 buyable pages give
    // 4.
    return GetNewUnplayedSkinCount(packId) + (IsAnySkinBuyable(packId) ? 1 : 0);
}

// ---- buying ----------------------------------------------------------------------------------------

std::vector<std::string> SkinsManager::DrawPicks(const std::vector<std::string>& locked, int count) {
    std::vector<std::string> picks;
    if (locked.empty()) return picks;
    // A single skin is returned once whatever `count` is. It also has to leave early because the
    // later draws choose from one fewer than the list, which would be none.
    if (locked.size() == 1) return {locked.front()};
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        // Uniform among the others: draw from one fewer and step over the previous pick.
        int pick = previous < 0 ? KRandom::Index(static_cast<int>(locked.size()))
                                : KRandom::Index(static_cast<int>(locked.size()) - 1);
        // With 4 skins and a previous pick of 1, the draw is 0, 1 or 2 and becomes 0, 2 or 3, so 1
        // cannot come twice in a row. It may return later in the sequence.
        if (previous >= 0 && pick >= previous) ++pick;
        picks.push_back(locked[static_cast<size_t>(pick)]);
        previous = pick;
    }
    return picks;
}

std::optional<SkinsManager::Purchase> SkinsManager::Buy(const std::string& pack, int pageIndex) {
    // The spending goes out as an event, so without an event manager nothing can be charged and
    // the purchase is refused. A buyable page has a locked skin, so the picks below are never
    // empty.
    if (!IsPageBuyable(pack, pageIndex) || !EventManager::instance) return std::nullopt;
    Purchase purchase;
    purchase.price = GetSkinPrice(pack, pageIndex);
    // The outcome is fixed before any gems leave, and the last pick is the skin that gets
    // unlocked.
    purchase.picks = DrawPicks(GetLockedSkins(pack, pageIndex));
    const int before = GemBalance();
    EventManager::instance->Call(Events::Progression::SpendGems(purchase.price));
    // The event returns no result, so an unchanged balance is the sign that the charge did not
    // happen. A price of 0 changes nothing by nature and is let through.
    if (purchase.price > 0 && GemBalance() == before) {
        engine::Log::Error("The gems for a skin could not be spent; nothing was bought", LOG_TAG);
        return std::nullopt;
    }
    Analytics::OnSpendGems(purchase.price, Analytics::GemSink::SKIN);
    // The skin is not unlocked here directly: completing its challenge leads to UnlockSkin, which
    // also raises the event and writes the file.
    if (SkinChallenge* challenge = FindChallenge(pack, purchase.picks.back())) challenge->SetProgress(1);
    return purchase;
}

// ---- console commands -----------------------------------------------------------------------------

void SkinsManager::SetOwned(SkinPack& pack, UnlockableSkin& skin, bool owned) {
    skin.locked = !owned;
    // Marking an unlocked skin as worn keeps console unlocks out of the badge count, unlike
    // UnlockSkin, which leaves the skin new. No unlock event is raised either.
    skin.selectedOnce = owned;
    // A skin locked again must be unlockable again: its challenge starts over.
    if (!owned)
        if (SkinChallenge* challenge = FindChallenge(pack.id, skin.id)) challenge->ResetFinished();
}

void SkinsManager::SetPackOwned(const std::string& packId, bool owned, bool spareDefault) {
    for (SkinPack& pack : skinPacks) {
        if (!packId.empty() && pack.id != packId) continue;
        for (UnlockableSkin& skin : pack.skins)
            if (!spareDefault || skin.id != UnlockableSkin::DEFAULT_ID) SetOwned(pack, skin, owned);
    }
    // One write covers all the changed skins, which is why SetOwned leaves saving to its callers.
    Save();
}

void SkinsManager::UnlockAllCommand() { SetPackOwned({}, true, true); }
void SkinsManager::LockAllCommand() { SetPackOwned({}, false, true); }

void SkinsManager::UnlockPackCommand(const std::string& pack) {
    // Besides reporting a mistyped name, this keeps an empty argument from reaching SetPackOwned,
    // where it would mean all packs.
    if (!FindPack(pack)) {
        engine::Log::Warning("Skin pack \"" + pack + "\" not found", LOG_TAG);
        return;
    }
    SetPackOwned(pack, true, true);
}

void SkinsManager::LockPackCommand(const std::string& pack) {
    if (!FindPack(pack)) {
        engine::Log::Warning("Skin pack \"" + pack + "\" not found", LOG_TAG);
        return;
    }
    SetPackOwned(pack, false, true);
}

void SkinsManager::UnlockCommand(const std::string& pack, const std::string& id) {
    SkinPack* found = MutablePack(pack);
    const int index = FindSkinIndex(pack, id);
    // Unlike the pack commands, an unknown pack or skin is passed over without a warning. The
    // default skin gets no exemption here or in LockCommand.
    if (!found || index < 0) return;
    SetOwned(*found, found->skins[static_cast<size_t>(index)], true);
    Save();
}

void SkinsManager::LockCommand(const std::string& pack, const std::string& id) {
    SkinPack* found = MutablePack(pack);
    const int index = FindSkinIndex(pack, id);
    if (!found || index < 0) return;
    SetOwned(*found, found->skins[static_cast<size_t>(index)], false);
    Save();
}

// ---- the menu ---------------------------------------------------------------------------------------

void SkinsManager::PopulateMenu() {
    if (!MessageManager::instance) return;
    engine::SceneObject* object = MessageManager::instance->AskSceneObject("SkinsMenu");
    if (!object) return;
    // The check on IsPopulated lets this run on every Init event without filling the menu a second
    // time.
    if (SkinsMenu* menu = object->GetComponent<SkinsMenu>(); menu && !menu->IsPopulated()) menu->Populate();
}

}  // namespace blockfall
