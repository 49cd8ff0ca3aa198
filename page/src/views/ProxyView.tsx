import { useState } from "preact/hooks";
import { getCodexProxy, setCodexProxy } from "../commands";
import { Button } from "../controls/Button";
import { Field } from "../controls/Field";
import { TaskNotice } from "../controls/Notice";
import { Pane, Pending } from "../controls/Pane";
import { useQuery } from "../state/query";
import { useTask } from "../state/task";

export function ProxyView() {
  const saved = useQuery(getCodexProxy);
  const task = useTask();
  const [typed, setTyped] = useState<string>();
  const shown = saved.value?.proxy ?? "";
  const text = typed ?? shown;

  const save = (proxy: string | null) =>
    task.run("save", "正在保存…", async () => {
      const { notice } = await setCodexProxy(proxy);
      await saved.reload();
      setTyped(undefined);
      return (proxy ? "代理已保存，下次打开 Codex 时生效。" : "代理已清除，下次打开 Codex 时生效。") + (notice ?? "");
    });

  function hint() {
    if (!saved.value) return "当前未设置";
    const { variable, others } = saved.value;
    if (others.length === 0) return undefined;
    return `这是 Codex 的 .env 里 ${variable} 的值，Codex 用的是它。那里另有 ${others.join("、")} 也设了代理，保存或清除时会改为注释，不再生效。`;
  }

  function onSubmit(event: Event) {
    event.preventDefault();
    void save(text.trim() || null);
  }

  return (
    <Pane glyph="proxy" title="网络代理" about="用于 Codex 的请求和官方账号登录" footer={<TaskNotice task={task} />}>
      {saved.value === undefined ? (
        <Pending query={saved} />
      ) : (
        <form class="card fields" onSubmit={onSubmit}>
          <Field
            label="代理地址"
            hint={hint()}
            placeholder="例如 http://127.0.0.1:7890"
            value={text}
            onInput={setTyped}
          />
          <div class="buttons">
            {saved.value && (
              <Button look="quiet" blocked={task.busy} onClick={() => save(null)}>
                清除
              </Button>
            )}
            <Button look="primary" blocked={task.busy || text.trim() === shown}>
              {task.busy?.detail ?? "保存"}
            </Button>
          </div>
        </form>
      )}
    </Pane>
  );
}
