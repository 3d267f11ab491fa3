# The pictures, fonts, shaders, translation catalogues and data files compiled into corvane_ui.
# (None yet.)
