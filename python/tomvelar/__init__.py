"""Markets competing in space under economies of scale.

World sets up and steps one world; run() gives the rows of tomvelar-batch for
one run or a sweep, as a pandas DataFrame.
"""

from ._tomvelar import World, __version__, run

__all__ = ["World", "run", "__version__"]

# Objects name the package, not the extension inside it (reprs, pickles).
World.__module__ = __name__
