#include "data/UndoC.h"

#include "data/DatenC.h"

namespace Kelvaro {

namespace {

std::size_t bytesOf(const TextBlock& block) {
    return block.memoryBytes();
}

// The line table of a store without its text blocks. Its private tables grow by at
// most one small record per edit (a changed, added or deleted line) and per block, and
// every edit either adds a block or leaves an id unused, so this bounds them from above.
std::size_t bytesOf(const LineStore& store) {
    const std::size_t edits = store.idLimit() - store.lineCount() + store.blocks().size();
    return sizeof(LineStore) + edits * 4 * sizeof(std::uint32_t);
}

std::size_t bytesOf(const std::vector<LineId>& lines) {
    return sizeof(lines) + lines.capacity() * sizeof(LineId);
}

// Calls f(key, bytes) for every piece of storage a data file holds.
template <typename F> void forEachPiece(const TDatendatei& d, F&& f) {
    f(static_cast<const void*>(&d),
      sizeof(TDatendatei) + static_cast<std::size_t>(d.Titel().size() + d.Filename().size()) * 2);
    const TDatensatzDynArray fileOrder = d.GetList(false);
    const TDatensatzDynArray sorted = d.GetList(true);
    f(fileOrder.linesPtr().get(), bytesOf(*fileOrder.linesPtr()));
    f(sorted.linesPtr().get(), bytesOf(*sorted.linesPtr()));
    const LineStore& store = fileOrder.store();
    f(static_cast<const void*>(&store), bytesOf(store));
    for (const auto& block : store.blocks())
        f(block.get(), bytesOf(*block));
}

} // namespace

TUndo::TUndo(std::size_t ABudgetBytes) : FBudgetBytes(ABudgetBytes) {}

TUndo::~TUndo() {
    Clear();
}

void TUndo::Clear(const QString& ADatendateiFilename) {
    FList.clear();
    FPieces.clear();
    FHeldBytes = 0;
    FDatendateiFilename = ADatendateiFilename;
}

void TUndo::hold(const TDatendatei& d) {
    forEachPiece(d, [this](const void* key, std::size_t bytes) {
        Piece& piece = FPieces[key];
        if (piece.Steps++ == 0) {
            piece.Bytes = bytes;
            FHeldBytes += bytes;
        }
    });
}

void TUndo::release(const TDatendatei& d) {
    forEachPiece(d, [this](const void* key, std::size_t) {
        const auto it = FPieces.find(key);
        if (it == FPieces.end() || --it->second.Steps > 0)
            return;
        FHeldBytes -= it->second.Bytes;
        FPieces.erase(it);
    });
}

void TUndo::Add(TUndoOptions AOption, const TDatendatei& ADatendatei,
                const QString& ASelectedText) {
    if (!SameFileName(FDatendateiFilename, ADatendatei.Filename()))
        Clear(ADatendatei.Filename());
    Step step;
    step.Snapshot = std::make_unique<TDatendatei>();
    step.Snapshot->Assign(&ADatendatei);
    step.SelectedText = ASelectedText;
    step.Option = AOption;
    hold(*step.Snapshot);
    FList.push_back(std::move(step));
    while (FHeldBytes > FBudgetBytes && FList.size() > 1)
        dropOldest();
}

void TUndo::dropOldest() {
    release(*FList.front().Snapshot);
    FList.pop_front();
}

void TUndo::DeleteLast() {
    if (FList.empty())
        return;
    release(*FList.back().Snapshot);
    FList.pop_back();
}

TUndoDaten TUndo::Get(int Index) const {
    if (Index < 0 || Index >= Count())
        return {};
    const Step& step = FList[static_cast<std::size_t>(Index)];
    return {step.Snapshot.get(), step.SelectedText, step.Option};
}

TUndoDaten TUndo::Last() const {
    return FList.empty() ? TUndoDaten{} : Get(Count() - 1);
}

} // namespace Kelvaro
