// Labels the 8-connected components of the non-zero cells of a grid and gathers each one's
// statistics (bounding box, cell count, column and row sums) in the same pass.
//
// Works on horizontal runs rather than cells: one scan finds the runs of each row and unites
// each run with the runs of the row above that touch it (column ranges overlapping after
// widening by one cell, which is exactly 8-connectivity), using union-find in which a parent
// always has a smaller run index than its child. Because runs are numbered in scan order, a component's root is its first cell
// in row-major order, so numbering roots in run order gives the same discovery order as a
// row-major flood fill. Cost is one pass over the cells plus near-constant work per run.
#pragma once
#include <cstdint>
#include <vector>

struct ComponentStats {
    int minCol = 0, minRow = 0, maxCol = 0, maxRow = 0;
    int count = 0;
    double sumCol = 0.0, sumRow = 0.0;
};

// A maximal horizontal stretch of set cells in one row, columns start..end inclusive.
struct CellRun {
    int row = 0;
    int start = 0;
    int end = 0;
};

class ComponentLabeller {
public:
    // cells: width x height bytes, row-major; non-zero is set. Returns the number of components.
    int label(const std::uint8_t* cells, int width, int height);

    // Component index per cell (-1 = not set), discovery order in a row-major scan.
    const std::vector<std::int32_t>& labels() const { return labels_; }
    const std::vector<ComponentStats>& components() const { return components_; }
    const std::vector<CellRun>& runs() const { return runs_; }
    // Runs of component c in scan order: runs()[runOrder()[i]] for i in
    // componentRunBegin()[c] .. componentRunBegin()[c + 1] - 1.
    const std::vector<std::int32_t>& runOrder() const { return runOrder_; }
    const std::vector<std::int32_t>& componentRunBegin() const { return componentRunBegin_; }

private:
    std::int32_t findRoot(std::int32_t i);

    std::vector<std::int32_t> labels_;
    std::vector<ComponentStats> components_;
    std::vector<CellRun> runs_;
    std::vector<std::int32_t> parent_;
    std::vector<std::int32_t> componentOfRun_;
    std::vector<std::int32_t> runOrder_;
    std::vector<std::int32_t> componentRunBegin_;
};
