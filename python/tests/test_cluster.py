"""run() and outcomes() over a Dask cluster of worker processes on this
machine: each shard written on a worker as tomvelar-batch --shard writes it,
merged with --merge's checks, equal to the same call on one machine."""

import pandas as pd
import pytest

import tomvelar

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


def test_a_sweep_over_a_cluster_is_the_sweep_on_this_machine(client):
    schedule = pd.DataFrame({"tick": [0, 4], "parameter": ["prod_cost", "travel_rate"],
                             "value": ["90", 0.2]})
    calls = [
        (tomvelar.run, dict(ticks=12, markets=[5, 6, 7], scale=[0.98, 1.1], runs=2,
                            summary=True, schedule=schedule)),
        (tomvelar.run, dict(ticks=6, markets=[4, 30], cell_size=8, every=2)),
        (tomvelar.run, dict(ticks=400, scale=[0.98, 1.3], until_settled=True, summary=True)),
        (tomvelar.outcomes, dict(ticks=300, scale="0.98:1.02:0.02", travel_rate=[0.05, 0.5])),
        (tomvelar.run, dict(ticks=5)),  # one run: one shard, no merge
    ]
    for function, keywords in calls:
        seen = []
        spread = function(**keywords, cluster=client, progress=lambda d, t: seen.append((d, t)))
        here = function(**keywords)
        pd.testing.assert_frame_equal(spread, here, check_exact=True)
        assert spread.attrs == here.attrs
        assert seen[0][0] == 0 and seen[-1][0] == seen[-1][1], seen


def test_what_a_cluster_cannot_run_is_refused_here_first(client):
    with pytest.raises(ValueError, match="^markets: number of markets: must be at least 1"):
        tomvelar.run(ticks=2, markets=0, cluster=client)
    with pytest.raises(TypeError, match="cluster: expected a dask.distributed Client, not str"):
        tomvelar.run(ticks=2, cluster="tcp://localhost:8786")
