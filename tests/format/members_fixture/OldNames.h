// Members of the two conventions the program no longer uses, and one it does.
class OldNames {
    int m_count = 0;
    int total_ = 0;
    int mKept = 0;
};
