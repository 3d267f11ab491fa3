// Members of the conventions the program no longer uses, and the one it does.
class OldNames {
    int m_count = 0;
    int total_ = 0;
    int mKept = 0;
    std::map<std::string, int> plainName;
    static int sharedCount;

public:
    void Count(int by);
    std::function<void(int)> onCount;
};

// A plain data struct keeps its fields' own names.
struct Totals {
    int count = 0;
    std::vector<int> values{1, 2};
};
